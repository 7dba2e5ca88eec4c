#include "ui/TextFit.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTableWidget>
#include <QTextDocument>

namespace kestiva::ui {

namespace {

// QLineEdit keeps 2 pixels left and right of its text, 1 above and below.
constexpr int kLineEditHorizontalMargin = 2;
constexpr int kLineEditVerticalMargin = 1;

// A control's texts and the room they are drawn in.
struct TextRoom {
    QStringList texts;
    QRect room;
    bool wraps = false;
};

// A caption as drawn: "&" marks the mnemonic, "&&" is one ampersand.
QString drawnCaption(const QString &caption) {
    QString text;
    text.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size()) {
            ++i;
        }
        text += caption[i];
    }
    return text;
}

QString controlName(const QWidget *control, const QString &text) {
    if (!control->objectName().isEmpty()) {
        return control->objectName();
    }
    return QStringLiteral("%1 \"%2\"")
        .arg(QString::fromLatin1(control->metaObject()->className()), text);
}

bool layoutHolds(const QLayout *layout, const QWidget *widget) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == widget) {
            return true;
        }
        if (item->layout() != nullptr && layoutHolds(item->layout(), widget)) {
            return true;
        }
    }
    return false;
}

// A control that a layout places but that is hidden has no place yet.
bool placed(const QWidget *control, const QWidget *window) {
    if (control->isVisibleTo(window)) {
        return true;
    }
    for (const QWidget *w = control; w != window && w != nullptr; w = w->parentWidget()) {
        const QWidget *parent = w->parentWidget();
        if (w->isHidden() && parent != nullptr && parent->layout() != nullptr &&
            layoutHolds(parent->layout(), w)) {
            return false;
        }
    }
    return true;
}

void updateLayouts(QWidget *window) {
    QList<QWidget *> widgets{window};
    widgets += window->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (QLayout *layout = w->layout()) {
            layout->invalidate();
            layout->activate();
        }
    }
}

TextRoom labelRoom(const QLabel *label) {
    TextRoom t;
    if (label->textFormat() == Qt::RichText ||
        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()))) {
        QTextDocument document;
        document.setHtml(label->text());
        t.texts << document.toPlainText();
    } else {
        t.texts << label->text();
    }
    QRect room = label->contentsRect();
    const int margin = label->margin();
    room.adjust(margin, margin, -margin, -margin);
    int indent = label->indent();
    if (indent < 0 && label->frameWidth() > 0) {
        indent = label->fontMetrics().horizontalAdvance(u'x') / 2;
    }
    if (indent > 0) {
        room.setWidth(room.width() - indent);
    }
    t.room = room;
    t.wraps = label->wordWrap();
    return t;
}

TextRoom buttonRoom(const QAbstractButton *button) {
    TextRoom t;
    t.texts << drawnCaption(button->text());
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox *>(button) != nullptr) {
        element = QStyle::SE_CheckBoxContents;
    } else if (qobject_cast<const QRadioButton *>(button) != nullptr) {
        element = QStyle::SE_RadioButtonContents;
    } else if (const auto *push = qobject_cast<const QPushButton *>(button)) {
        if (push->isFlat()) {
            option.features |= QStyleOptionButton::Flat;
        }
        if (push->autoDefault() || push->isDefault()) {
            option.features |= QStyleOptionButton::AutoDefaultButton;
        }
    }
    t.room = button->style()->subElementRect(element, &option, button);
    return t;
}

TextRoom boxRoom(const QLineEdit *box) {
    TextRoom t;
    if (box->echoMode() == QLineEdit::Normal) {
        t.texts << box->text() << box->placeholderText();
    }
    QStyleOptionFrame option;
    option.initFrom(box);
    option.lineWidth =
        box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
    QRect room = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
    room = room.marginsRemoved(box->textMargins());
    room.adjust(kLineEditHorizontalMargin, kLineEditVerticalMargin, -kLineEditHorizontalMargin,
                -kLineEditVerticalMargin);
    t.room = room;
    return t;
}

TextRoom listRoom(const QComboBox *list) {
    TextRoom t;
    for (int i = 0; i < list->count(); ++i) {
        t.texts << list->itemText(i);
    }
    t.texts << list->placeholderText() << list->currentText();
    QStyleOptionComboBox option;
    option.initFrom(list);
    option.editable = list->isEditable();
    option.frame = list->hasFrame();
    QRect room = list->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                               QStyle::SC_ComboBoxEditField, list);
    // The entry is drawn, or edited, inside the field's own margins.
    room.adjust(kLineEditHorizontalMargin, 0, -kLineEditHorizontalMargin, 0);
    t.room = room;
    return t;
}

// What a control shows as text, and where; no texts for other controls.
TextRoom textRoom(const QWidget *control) {
    if (const auto *label = qobject_cast<const QLabel *>(control)) {
        return labelRoom(label);
    }
    if (const auto *button = qobject_cast<const QAbstractButton *>(control)) {
        return buttonRoom(button);
    }
    if (const auto *box = qobject_cast<const QLineEdit *>(control)) {
        // The edit line of a list or a number box belongs to that control.
        const QWidget *parent = box->parentWidget();
        if (qobject_cast<const QComboBox *>(parent) != nullptr ||
            qobject_cast<const QAbstractSpinBox *>(parent) != nullptr) {
            return {};
        }
        return boxRoom(box);
    }
    if (const auto *list = qobject_cast<const QComboBox *>(control)) {
        return listRoom(list);
    }
    return {};
}

bool textFits(const QFontMetrics &metrics, const QString &text, const QRect &room, bool wraps,
              QSize *needed) {
    QSize size;
    if (wraps) {
        size =
            metrics.boundingRect(QRect(0, 0, qMax(1, room.width()), 100000), Qt::TextWordWrap, text)
                .size();
    } else {
        const QStringList lines = text.split(u'\n');
        int width = 0;
        for (const QString &line : lines) {
            width = qMax(width, metrics.horizontalAdvance(line));
        }
        size = QSize(width, metrics.height() * int(lines.size()));
    }
    if (needed != nullptr) {
        *needed = size;
    }
    return size.width() <= room.width() && size.height() <= room.height();
}

// The texts of control that do not fit, with the font it has now.
QList<TextMisfit> controlMisfits(QWidget *control) {
    control->ensurePolished();
    const TextRoom t = textRoom(control);
    QList<TextMisfit> misfits;
    const QFontMetrics metrics(control->font());
    for (const QString &text : t.texts) {
        QSize needed;
        if (text.isEmpty() || textFits(metrics, text, t.room, t.wraps, &needed)) {
            continue;
        }
        misfits.append({controlName(control, text), text, needed.width(), needed.height(),
                        t.room.width(), t.room.height()});
    }
    return misfits;
}

QList<TextMisfit> gridMisfits(QTableWidget *grid) {
    QList<TextMisfit> misfits;
    const QString name = grid->objectName().isEmpty() && grid->parentWidget() != nullptr
                             ? grid->parentWidget()->objectName()
                             : grid->objectName();
    const QHeaderView *header = grid->horizontalHeader();
    const int headerMargin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const int cellMargin =
        grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    auto check = [&](const QTableWidgetItem *item, const QFont &font, int width, int height,
                     const QString &where) {
        if (item == nullptr || item->text().isEmpty()) {
            return;
        }
        const QFontMetrics metrics(item->data(Qt::FontRole).isValid() ? item->font() : font);
        QSize needed;
        const QRect room(0, 0, width, height);
        if (!textFits(metrics, item->text(), room, false, &needed)) {
            misfits.append({name + u' ' + where, item->text(), needed.width(), needed.height(),
                            width, height});
        }
    };
    for (int c = 0; c < grid->columnCount(); ++c) {
        if (!header->isHidden()) {
            check(grid->horizontalHeaderItem(c), header->font(),
                  header->sectionSize(c) - 2 * headerMargin, header->height(),
                  QStringLiteral("heading %1").arg(c));
        }
        for (int r = 0; r < grid->rowCount(); ++r) {
            if (grid->isRowHidden(r) || grid->isColumnHidden(c)) {
                continue;
            }
            check(grid->item(r, c), grid->font(), grid->columnWidth(c) - 2 * cellMargin,
                  grid->rowHeight(r), QStringLiteral("cell %1,%2").arg(r).arg(c));
        }
    }
    return misfits;
}

}  // namespace

QString TextMisfit::describe() const {
    return QStringLiteral("%1: \"%2\" needs %3 x %4 px, has %5 x %6")
        .arg(control, text)
        .arg(neededWidth)
        .arg(neededHeight)
        .arg(roomWidth)
        .arg(roomHeight);
}

QList<SteppedFont> fitTexts(QWidget *window) {
    QList<SteppedFont> stepped;
    updateLayouts(window);
    for (QWidget *control : window->findChildren<QWidget *>()) {
        if (!placed(control, window) || controlMisfits(control).isEmpty()) {
            continue;
        }
        QFont font = control->font();
        const double design = font.pointSizeF();
        bool fits = false;
        while (!fits && font.pointSizeF() - kFitStepPoints >= kSmallestFitPoints - 1e-9) {
            font.setPointSizeF(font.pointSizeF() - kFitStepPoints);
            control->setFont(font);
            updateLayouts(window);
            fits = controlMisfits(control).isEmpty();
        }
        if (!fits) {
            if (auto *label = qobject_cast<QLabel *>(control)) {
                label->setAlignment((label->alignment() & ~Qt::AlignHorizontal_Mask) |
                                    Qt::AlignLeft);
            }
        }
        if (font.pointSizeF() < design) {
            if (!control->property(kDesignPointsProperty).isValid()) {
                control->setProperty(kDesignPointsProperty, design);
            }
            stepped.append({controlName(control, textRoom(control).texts.value(0)), design,
                            font.pointSizeF()});
        }
    }
    return stepped;
}

QList<TextMisfit> textMisfits(QWidget *window) {
    updateLayouts(window);
    QList<TextMisfit> misfits;
    for (QWidget *control : window->findChildren<QWidget *>()) {
        if (!placed(control, window)) {
            continue;
        }
        if (auto *grid = qobject_cast<QTableWidget *>(control)) {
            misfits += gridMisfits(grid);
        } else {
            misfits += controlMisfits(control);
        }
    }
    return misfits;
}

}  // namespace kestiva::ui
