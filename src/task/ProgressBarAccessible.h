#pragma once

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

class CTaskWindow;

// What assistive technology sees of the progress window's bar (the frame it is drawn in):
// a progress bar named "Progress" whose value is the percentage the bar shows, from 0 to
// 100, and whose value text is the bar's own ("42.37 %"). The user cannot set it.
class CProgressBarAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    CProgressBarAccessible(QWidget* frame, CTaskWindow* window);

    // Makes the interface of every progress window's bar frame this class. Idempotent.
    static void InstallFactory();

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text type) const override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

private:
    CTaskWindow* m_window;   // the frame's parent: it outlives this interface
};
