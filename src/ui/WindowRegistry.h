#pragma once
// Every window of the program is a top-level widget without a widget parent,
// made on its first use and looked up here by name. A window is plugged in
// (src/app/PluggedWindows.cpp) in one of two forms, by its class:
//   windows().registerWindow<ErrorListWindow>(WindowNames::ErrorList);
//   windows().registerLoadedWindow<CurveWindow>(WindowNames::CalCurve1, 1);
// the second for a window that loads before it shows (ui/LoadedWindow.h);
// the arguments after the name go to the window's constructor. Until a
// window is plugged in a route to it does nothing.

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "ui/ChartPreview.h"
#include "ui/LoadedWindow.h"

namespace kestiva::ui {

// Window names.
namespace WindowNames {
inline const QString Main = QStringLiteral("Form_main");
inline const QString PortSelect = QStringLiteral("Form_com_select");
inline const QString PasswordEntry = QStringLiteral("Dialog_Password_Entry");
inline const QString ErrorList = QStringLiteral("Form_error_list");
inline const QString SenQ = QStringLiteral("Form_SENQ");
inline const QString UserConfigure = QStringLiteral("Form_Configure");
inline const QString FactoryConfigure = QStringLiteral("Form_Configure_2");
inline const QString DataLogger = QStringLiteral("Form_Datalog_Excel");
inline const QString ZeroCheck = QStringLiteral("Form_Zero_check");
inline const QString Simulation = QStringLiteral("Form_Simulation");
inline const QString Chart1 = QStringLiteral("Form_Chart_1");
inline const QString Chart2 = QStringLiteral("Form_Chart_2");
inline const QString SerialCom = QStringLiteral("Form_Serial_Com");
inline const QString Display = QStringLiteral("Form_Display");
inline const QString CalCurve1 = QStringLiteral("Form_Cal_Data_Curve_1");
inline const QString ParamTable = QStringLiteral("Form1");
inline const QString CalCurve2 = QStringLiteral("Form_Cal_Data_Curve_2");
inline const QString CalCurve3 = QStringLiteral("Form_Cal_Data_Curve_3");
}  // namespace WindowNames

class WindowRegistry {
public:
    using Factory = std::function<QWidget *()>;

    // A window made on its first use as new W(args...).
    template <typename W, typename... Args>
    void registerWindow(const QString &name, Args... args) {
        registerFactory(name, [args...]() -> QWidget * { return new W(args...); });
    }
    // A window that loads before it shows: made as new W(args...) on its
    // first use, adopted under its name and loaded (LoadedWindow::adoptAndLoad);
    // a window that went during its load is not kept.
    template <typename W, typename... Args>
    void registerLoadedWindow(const QString &name, Args... args) {
        registerFactory(
            name, [args...]() -> QWidget * { return LoadedWindow::adoptAndLoad(new W(args...)); });
    }
    // A factory of its own: the tests' stand-in windows.
    void registerFactory(const QString &name, Factory factory);
    void unregisterWindow(const QString &name);  // closes and forgets a loaded one
    bool isRegistered(const QString &name) const;

    // The window, made by its factory on the first reference (its load);
    // nullptr when no window of that name is plugged in. A factory that loads
    // its window (and waits on the meter meanwhile) adopts it first, so a
    // reference during the load finds it; until then such a reference gets
    // nullptr rather than a second window.
    QWidget *window(const QString &name);
    // The window when it is loaded now, else nullptr (never makes one). A
    // window on its way out (released, or marked dying) is not returned.
    QWidget *loaded(const QString &name) const;
    // Adopts a window made elsewhere (the main window, the port window), or
    // by a factory before it loads it.
    void adopt(const QString &name, QWidget *window);
    // Forgets the loaded window, keeps the factory: an unloading window calls
    // it before deleteLater(), so a route meanwhile makes a fresh window.
    // With a window given, only that one is forgotten (a newer one stays).
    void release(const QString &name, QWidget *window = nullptr);

    // Shows the window modeless and raises it; false when it is not plugged in.
    bool show(const QString &name);

    // Forgets every loaded window and factory; deletes none (tests).
    void reset();

private:
    QHash<QString, Factory> factories_;
    QHash<QString, QPointer<QWidget>> windows_;
    QHash<QString, int> making_;  // factories running now
};

// Marks a window as on its way out: loaded() no longer returns it.
void markDying(QWidget *window);
bool isDying(const QWidget *window);

// The one registry. Its loaded windows and factories are part of the
// program's state: shared::resetProgramState() forgets them (tests).
WindowRegistry &windows();

}  // namespace kestiva::ui
