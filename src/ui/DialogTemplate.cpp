#include "DialogTemplate.h"

#include "AnimateCtrl.h"
#include "Resources.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QTextDocumentFragment>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QWidget>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// The table's font comes first. Where it is missing, this packaged sans-serif font stands in:
// at 8 points and 96 dots per inch its average character is 6 pixels wide and its line 13
// pixels high, as the dialogs were drawn for, so the windows keep their designed sizes.
const char kDialogFallbackFont[] = "DejaVu Sans Condensed";

QString ControlName(int id) { return QStringLiteral("control%1").arg(id); }

// Rounds a * b / c to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c) { return static_cast<int>(std::lround(static_cast<double>(a) * b / c)); }

bool Has(const SDialogControl& control, uint32_t flag) { return (control.style & flag) != 0; }

// A static text with an access key as rich text, the key's letter underlined as the
// buttons show theirs; an empty string when the text has no access key. "&&" is one "&",
// and a further lone "&" disappears, as in StaticText.
QString AccessKeyHtml(const char* text)
{
    const QString source = QString::fromUtf8(text);
    QString html;
    bool underlined = false;
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source[i];
        if (c == u'&') {
            if (i + 1 >= source.size())
                continue;
            const QString next = QString(source[++i]).toHtmlEscaped();
            if (source[i] == u'&')
                html += next;
            else if (!underlined)
                html += QStringLiteral("<u>") + next + QStringLiteral("</u>");
            else
                html += next;
            underlined = underlined || source[i] != u'&';
        } else if (c == u'\n') {
            html += QStringLiteral("<br>");
        } else if (c == u' ' && i > 0 && source[i - 1] == u' ') {
            html += QStringLiteral("&nbsp;");   // rich text would fold a run of blanks
        } else {
            html += QString(c).toHtmlEscaped();
        }
    }
    return underlined ? html : QString();
}

Qt::Alignment TextAlignment(const SDialogControl& control)
{
    Qt::Alignment align = Has(control, StyleCenter) ? Qt::AlignHCenter
        : Has(control, StyleRight)                  ? Qt::AlignRight
                                                    : Qt::AlignLeft;
    return align | (Has(control, StyleVCenter) ? Qt::AlignVCenter : Qt::AlignTop);
}

QWidget* CreateStatic(const SDialogControl& control, QWidget* parent)
{
    if (Has(control, StyleBlackFrame)) {
        auto* frame = new QFrame(parent);
        frame->setFrameStyle(QFrame::Box | QFrame::Plain);
        QPalette palette = frame->palette();
        palette.setColor(QPalette::WindowText, Qt::black);
        frame->setPalette(palette);
        return frame;
    }
    auto* label = new QLabel(parent);
    if (Has(control, StyleIcon)) {
        label->setPixmap(LoadResIcon(std::atoi(control.text)));
        return label;
    }
    const QString underlined = Has(control, StyleNoPrefix) ? QString() : AccessKeyHtml(control.text);
    if (underlined.isEmpty()) {
        label->setTextFormat(Qt::PlainText);
        label->setText(CDialogTemplate::StaticText(control.text, Has(control, StyleNoPrefix)));
    } else {
        label->setTextFormat(Qt::RichText);
        label->setText(underlined);
    }
    label->setAlignment(TextAlignment(control));
    label->setWordWrap(!Has(control, StyleVCenter));   // a centred line stays one line
    if (Has(control, StyleSunken))
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return label;
}

Qt::ScrollBarPolicy BarPolicy(const SDialogControl& control, uint32_t flag)
{
    return Has(control, flag) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
}

QWidget* CreateEdit(const SDialogControl& control, QWidget* parent)
{
    if (!Has(control, StyleMultiLine)) {
        auto* edit = new QLineEdit(QString::fromUtf8(control.text), parent);
        edit->setFrame(Has(control, StyleBorder) || Has(control, StyleSunken));
        edit->setReadOnly(Has(control, StyleReadOnly));
        return edit;
    }
    auto* edit = new QPlainTextEdit(QString::fromUtf8(control.text), parent);
    edit->setReadOnly(Has(control, StyleReadOnly));
    edit->setLineWrapMode(Has(control, StyleAutoHScroll) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    edit->setHorizontalScrollBarPolicy(BarPolicy(control, StyleHScroll));
    edit->setVerticalScrollBarPolicy(BarPolicy(control, StyleVScroll));
    edit->setTabChangesFocus(true);
    if (Has(control, StyleSunken) || Has(control, StyleBorder))
        edit->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return edit;
}

QWidget* CreateButton(const SDialogControl& control, QWidget* parent)
{
    if (Has(control, StyleCheckBox))
        return new QCheckBox(QString::fromUtf8(control.text), parent);
    auto* button = new QPushButton(QString::fromUtf8(control.text), parent);
    button->setDefault(Has(control, StyleDefault));
    return button;
}

// A drop-down list of fixed items: the table's height is the closed box's.
QWidget* CreateComboBox(const SDialogControl& control, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->addItems(QString::fromUtf8(control.text).split(u'\n', Qt::SkipEmptyParts));
    return combo;
}

bool IsTabStop(const SDialogControl& control) { return Has(control, StyleTabStop) && !Has(control, StyleHidden); }

// A black frame with an id marks where the window places a control of its own (the source
// files list): that control stands in the tab order where the frame stands in the table.
bool IsPlaceholder(const SDialogControl& control)
{
    return control.controlClass == EControlClass::Static && Has(control, StyleBlackFrame) && control.id != kNoControlId;
}

}   // namespace

CDialogTemplate::CDialogTemplate(const SDialogTable& table) :
    m_table(table), m_font(QString::fromUtf8(table.fontName), table.fontPoints)
{
    // A substitute, not a second family of this font: the child controls inherit the
    // family the table names, and each of them looks for the substitute in its place.
    QFont::insertSubstitution(m_font.family(), QString::fromUtf8(kDialogFallbackFont));
    m_font.setStyleHint(QFont::SansSerif);
    const QFontMetrics metrics(m_font);
    // The mean of the Latin letters, the measure the layouts were drawn against; a font's
    // own stated average width varies too much between families.
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    m_baseX = std::max(1, static_cast<int>(std::lround(metrics.horizontalAdvance(letters) / 52.0)));
    m_baseY = std::max(1, metrics.height());
}

QRect CDialogTemplate::MapDialogRect(int x, int y, int cx, int cy) const
{
    return QRect(MulDiv(x, m_baseX, 4), MulDiv(y, m_baseY, 8), MulDiv(cx, m_baseX, 4), MulDiv(cy, m_baseY, 8));
}

QString CDialogTemplate::StaticText(const char* text, bool noPrefix)
{
    return StaticText(QString::fromUtf8(text), noPrefix);
}

QString CDialogTemplate::StaticText(const QString& text, bool noPrefix)
{
    if (noPrefix)
        return text;
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'&')
            shown += text[i];
        else if (i + 1 < text.size() && text[i + 1] == u'&')
            shown += text[++i];
    }
    return shown;
}

QWidget* CDialogTemplate::CreateControl(const SDialogControl& control, QWidget* parent) const
{
    QWidget* widget = nullptr;
    switch (control.controlClass) {
    case EControlClass::Static: widget = CreateStatic(control, parent); break;
    case EControlClass::Button: widget = CreateButton(control, parent); break;
    case EControlClass::Edit: widget = CreateEdit(control, parent); break;
    case EControlClass::Animate: widget = new CAnimateCtrl(control.style, parent); break;
    case EControlClass::ComboBox: widget = CreateComboBox(control, parent); break;
    }
    widget->setGeometry(MapDialogRect(control.x, control.y, control.cx, control.cy));
    if (Has(control, StyleIcon))
        widget->resize(widget->sizeHint());   // an icon shows at its own size
    if (control.id != kNoControlId)
        widget->setObjectName(ControlName(control.id));
    widget->setFocusPolicy(IsTabStop(control)                                  ? Qt::StrongFocus
                               : control.controlClass == EControlClass::Static ? Qt::NoFocus
                                                                               : Qt::ClickFocus);
    widget->setEnabled(!Has(control, StyleDisabled));
    widget->setHidden(Has(control, StyleHidden));
    return widget;
}

void CDialogTemplate::Build(QWidget* dialog) const
{
    dialog->setFont(m_font);
    dialog->setWindowTitle(QString::fromUtf8(m_table.caption));
    Qt::WindowFlags flags = (m_table.style & DialogAppWindow) ? Qt::Window : Qt::Dialog;
    if (m_table.style & DialogCaption)
        flags |= Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint;
    else
        flags |= Qt::FramelessWindowHint;
    if (m_table.style & DialogSystemMenu)
        flags |= Qt::WindowSystemMenuHint;
    dialog->setWindowFlags(flags);
    dialog->setFixedSize(MapDialogRect(0, 0, m_table.cx, m_table.cy).size());

    std::vector<QWidget*> made;
    for (size_t i = 0; i < m_table.controlCount; ++i)
        made.push_back(CreateControl(m_table.controls[i], dialog));
    AddAccessKeys(dialog, made);
    for (QWidget* widget : made)
        if (auto* label = qobject_cast<QLabel*>(widget); label && label->wordWrap())
            FitStaticText(label, made, dialog->width());
    if (m_table.style & DialogCentered)
        CenterOnScreen(dialog);
}

// The substitute font is not the designed one, and a text that filled its box may need a
// few pixels more: rather than lose its last line to the wrap, the box grows to the right
// as far as its lines need, when that much room is free before the next control on its
// lines and the dialog's edge. A text that fits, or that would need more, stays as it is.
void CDialogTemplate::FitStaticText(QLabel* label, const std::vector<QWidget*>& made, int dialogWidth)
{
    const QRect box = label->geometry();
    if (label->text().isEmpty() || label->heightForWidth(box.width()) <= box.height())
        return;
    const QFontMetricsF metrics(label->font());
    double widest = 0;
    for (const QString& line : label->text().split(label->textFormat() == Qt::RichText ? "<br>" : "\n"))
        widest = std::max(widest, metrics.horizontalAdvance(QTextDocumentFragment::fromHtml(line).toPlainText()));
    const int needed = static_cast<int>(std::ceil(widest)) + 1;
    int room = dialogWidth - box.left();
    for (const QWidget* other : made) {
        const QRect r = other->geometry();
        if (other != label && r.left() >= box.right() && r.top() < box.bottom() && r.bottom() > box.top())
            room = std::min(room, r.left() - box.left());
    }
    if (needed <= room && label->heightForWidth(needed) <= box.height())
        label->resize(needed, box.height());
}

// A static text's access key moves the focus to the next tab stop of the table, as the
// label of an edit box does, or to the placeholder before it: the window makes the frame
// the focus proxy of the control it places there, so the key reaches that control.
void CDialogTemplate::AddAccessKeys(QWidget* dialog, const std::vector<QWidget*>& made) const
{
    for (size_t i = 0; i < made.size(); ++i) {
        const SDialogControl& control = m_table.controls[i];
        if (control.controlClass != EControlClass::Static || Has(control, StyleNoPrefix | StyleIcon))
            continue;
        const QKeySequence key = QKeySequence::mnemonic(QString::fromUtf8(control.text));
        size_t next = i + 1;
        while (next < m_table.controlCount && !IsTabStop(m_table.controls[next]) &&
               !IsPlaceholder(m_table.controls[next]))
            ++next;
        if (key.isEmpty() || next >= made.size())
            continue;
        QWidget* target = made[next];
        QObject::connect(new QShortcut(key, dialog), &QShortcut::activated, target,
                         [target] { target->setFocus(Qt::ShortcutFocusReason); });
    }
}

QWidget* CDialogTemplate::GetItem(const QWidget* dialog, int id)
{
    if (dialog == nullptr || id == kNoControlId)
        return nullptr;
    return dialog->findChild<QWidget*>(ControlName(id), Qt::FindDirectChildrenOnly);
}

void CDialogTemplate::CenterOnScreen(QWidget* widget)
{
    const QScreen* screen = widget->screen();
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    widget->move(area.center() - QPoint(widget->width() / 2, widget->height() / 2));
}
