#pragma once
// The file window's folder list (DirListBox) over its FolderListing.
// Activating an entry (double click or Enter) opens it.

#include <QListWidget>

#include "filewindow/FolderListing.h"

namespace kestiva::filewindow {

class FolderList : public QListWidget {
    Q_OBJECT
public:
    explicit FolderList(QWidget *parent = nullptr);

    const FolderListing &listing() const { return listing_; }
    QString path() const { return listing_.path(); }
    // Opens an existing folder; false (and no change) when it cannot be shown.
    bool setPath(const QString &folder);

signals:
    void pathChanged(const QString &path);

private:
    void fill();
    FolderListing listing_;
};

}  // namespace kestiva::filewindow
