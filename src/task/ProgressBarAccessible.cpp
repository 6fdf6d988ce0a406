/*
 * Presents the bar's frame to Qt's accessibility layer as a read-only progress bar. Once
 * InstallFactory has run, Qt asks the factory about objects, and it answers only for the bar frame
 * of a CTaskWindow. Values and text are fetched from that window at each query, so nothing is
 * cached here.
 */
#include "ProgressBarAccessible.h"

#include "Resources.h"
#include "TaskWindow.h"

namespace {

QAccessibleInterface* ProgressBarFactory(const QString& /*className*/, QObject* object)
{
    auto* window = object ? qobject_cast<CTaskWindow*>(object->parent()) : nullptr;
    // Returning null leaves other objects to Qt's remaining factories.
    if (window == nullptr || window->GetItem(kIdBarFrame) != object)
        return nullptr;
    return new CProgressBarAccessible(static_cast<QWidget*>(object), window);
}

}   // namespace

CProgressBarAccessible::CProgressBarAccessible(QWidget* frame, CTaskWindow* window) :
    QAccessibleWidget(frame, QAccessible::ProgressBar, QStringLiteral("Progress")), m_window(window)
{}

void CProgressBarAccessible::InstallFactory()
{
    // A function's static is initialised once, even with concurrent callers, so repeated calls
    // register one factory.
    static const bool installed = [] {
        QAccessible::installFactory(ProgressBarFactory);
        return true;
    }();
    (void)installed;
}

void* CProgressBarAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The caller gets an untyped pointer, so the cast must first adjust this to the address of the
    // value base.
    if (type == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString CProgressBarAccessible::text(QAccessible::Text type) const
{
    if (type == QAccessible::Value)
        return QString::fromStdString(m_window->GetPercentText());
    if (type == QAccessible::Name && widget()->accessibleName().isEmpty())
        return QStringLiteral("Progress");
    return QAccessibleWidget::text(type);
}

QVariant CProgressBarAccessible::currentValue() const { return m_window->GetProgressRatio() * 100.0; }

void CProgressBarAccessible::setCurrentValue(const QVariant& /*value*/) {}

QVariant CProgressBarAccessible::maximumValue() const { return 100.0; }

QVariant CProgressBarAccessible::minimumValue() const { return 0.0; }

QVariant CProgressBarAccessible::minimumStepSize() const
{
    return 0.01;   // the percentage shows two decimals
}
