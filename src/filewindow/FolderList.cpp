/*
 * Ties the list widget to its FolderListing. Only a change of the cleaned path refills the rows
 * and emits pathChanged, so reopening the current folder neither rebuilds the list nor signals.
 */
#include "filewindow/FolderList.h"

namespace kestiva::filewindow {

FolderList::FolderList(QWidget *parent) : QListWidget(parent) {
    connect(this, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { setPath(item->data(Qt::UserRole).toString()); });
}

bool FolderList::setPath(const QString &folder) {
    const QString before = listing_.path();
    if (!listing_.setPath(folder)) {
        return false;
    }
    if (listing_.path() != before) {
        fill();
        emit pathChanged(listing_.path());
    }
    return true;
}

void FolderList::fill() {
    clear();
    QListWidgetItem *current = nullptr;
    for (const FolderListing::Entry &entry : listing_.entries()) {
        auto *item = new QListWidgetItem(entry.text, this);
        item->setData(Qt::UserRole, entry.path);
        // Rows are appended in entry order, so each row index equals the entry's index in the
        // listing, and currentEntry picks the opened folder's own row.
        if (row(item) == listing_.currentEntry()) {
            current = item;
        }
    }
    setCurrentItem(current);
}

}  // namespace kestiva::filewindow
