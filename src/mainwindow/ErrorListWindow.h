#pragma once
// The error code list window (Form_error_list): the meter's error codes and
// what each means, as fixed text.

#include "ui/TopLevelWindow.h"

class QPlainTextEdit;

namespace kestiva::mainwindow {

class ErrorListWindow : public ui::TopLevelWindow {
    Q_OBJECT
public:
    explicit ErrorListWindow(QWidget *parent = nullptr);
    QPlainTextEdit *Text_error_list;
};

}  // namespace kestiva::mainwindow
