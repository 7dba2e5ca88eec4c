#include "config/SerialComWindow.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "config/SerialComCore.h"
#include "ui/TextFit.h"
#include "ui/WindowRegistry.h"

namespace kestiva::config {

SerialComWindow::SerialComWindow()
    : FormWindow(ui::WindowNames::SerialCom, SerialCtl::Count),
      core_(new SerialComCore(*this, this)) {
    setProductCaption(QStringLiteral("Configure Serial Com"));
    setFixedBorder(false);
    setFixedSizeTwips(6525, 2340);

    Frame_Serial_Communications =
        borderlessFrame(this, QStringLiteral("Frame_Serial_Communications"), 120, 60, 6285, 2220);
    auto *grid = new QGridLayout(Frame_Serial_Communications);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(2);
    auto *heading = new QLabel(QStringLiteral("Serial Communications"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    grid->addWidget(heading, 0, 0, 1, 4);

    struct Row {
        const char *label;
        int ctl;
        int row;
        int column;
    };
    const Row rows[] = {
        {"Bus Type", SerialCtl::Combo_bus_type, 1, 0},
        {"Address", SerialCtl::Text_Address, 2, 0},
        {"Baud Rate", SerialCtl::Combo_baud, 3, 0},
        {"Parity", SerialCtl::Combo_parity, 4, 0},
        {"Max Master", SerialCtl::Text_bacnet_max_master, 1, 1},
        {"BACnet ID", SerialCtl::Text_bacnet_id, 2, 1},
        {"Name", SerialCtl::Text_bacnet_name, 3, 1},
    };
    for (const Row &r : rows) {
        const QStringList &entries = serialComListEntries(r.ctl);
        QWidget *w = entries.isEmpty()
                         ? static_cast<QWidget *>(clickBox(r.ctl, serialComDesignText(r.ctl)))
                         : choiceList(r.ctl, entries);
        grid->addWidget(new QLabel(QString::fromLatin1(r.label)), r.row, 2 * r.column);
        grid->addWidget(w, r.row, 2 * r.column + 1);
    }
    ui::fitTexts(this);
    centreOnScreen();
}

void SerialComWindow::load() {
    core_->load();
}

void SerialComWindow::boxClicked(int ctl) {
    core_->boxClicked(ctl);
}

void SerialComWindow::listChosen(int ctl, int index) {
    core_->listChosen(ctl, index);
}

void SerialComWindow::aboutToUnload() {
    core_->close();
}

}  // namespace kestiva::config
