// The one place where the windows of the other parts of the program are
// plugged into the main window's routes. A route whose window is not
// registered here does nothing:
//   Form_Configure, Form_Configure_2   "Configure" (routing code 8)
//   Form_Datalog_Excel                 "Collect Data To Excel" (10)
//   Form_SENQ                          "SEN-Q" (3)
//   Form_Zero_check                    "Zero NUL-TRACE" (17)
//   Form_Simulation                    "Simulation" (16, through the main loop)
//   Form_Chart_1, Form_Chart_2         "Charts"
//   Form_Cal_Data_Curve_1 (2, 3)       "Calibration Table" (and curve 1's curve buttons)
//   Form_Serial_Com, Form_Display      the user window's "Serial COM Settings",
//                                      "Display Setting"
//   Form1                              the factory window's "Prm Menu"
// Each is registered by its class, in one of two forms (ui/WindowRegistry.h):
// registerWindow<W>(name, args...) makes new W(args...) on the first use;
// registerLoadedWindow<W>(name, args...) does the same for a window that
// loads before it shows, and adopts it under its name before its load, so a
// click meanwhile finds it (ui/LoadedWindow.h).

#include "app/PluggedWindows.h"

#include "charts/ChartSetupWindow.h"
#include "config/ConfigureWindow.h"
#include "config/DisplayWindow.h"
#include "config/SerialComWindow.h"
#include "config/SimulationWindow.h"
#include "config/curves/CurveWindow.h"
#include "factory/FactoryWindow.h"
#include "logger/DataLoggerWindow.h"
#include "mainwindow/ErrorListWindow.h"
#include "paramtable/ParamTableWindow.h"
#include "ui/WindowRegistry.h"
#include "verify/Certificates.h"
#include "verify/SenQWindow.h"
#include "verify/ZeroCheckWindow.h"

namespace kestiva::app {

namespace WindowNames = ui::WindowNames;
using ui::windows;

void registerWindows() {
    windows().registerWindow<mainwindow::ErrorListWindow>(WindowNames::ErrorList);
    windows().registerLoadedWindow<verify::SenQWindow>(WindowNames::SenQ);
    windows().registerLoadedWindow<verify::ZeroCheckWindow>(WindowNames::ZeroCheck);
    windows().registerWindow<charts::ChartSetupWindow>(WindowNames::Chart1, 0);
    windows().registerWindow<charts::ChartSetupWindow>(WindowNames::Chart2, 1);
    windows().registerWindow<config::ConfigureWindow>(WindowNames::UserConfigure);
    windows().registerLoadedWindow<config::CurveWindow>(WindowNames::CalCurve1, 1);
    windows().registerLoadedWindow<config::CurveWindow>(WindowNames::CalCurve2, 2);
    windows().registerLoadedWindow<config::CurveWindow>(WindowNames::CalCurve3, 3);
    windows().registerWindow<config::SerialComWindow>(WindowNames::SerialCom);
    windows().registerWindow<config::DisplayWindow>(WindowNames::Display);
    windows().registerWindow<config::SimulationWindow>(WindowNames::Simulation);
    windows().registerLoadedWindow<logger::DataLoggerWindow>(WindowNames::DataLogger);
    verify::installCertificateHooks();
    windows().registerWindow<factory::FactoryWindow>(WindowNames::FactoryConfigure);
    windows().registerLoadedWindow<paramtable::ParamTableWindow>(WindowNames::ParamTable);
}

}  // namespace kestiva::app
