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
// Each registers a factory that makes the window on its first use, e.g.
//   windows().registerWindow(WindowNames::UserConfigure, [] { return new ConfigureWindow; });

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
    windows().registerWindow(WindowNames::ErrorList,
                             [] { return new mainwindow::ErrorListWindow; });
    windows().registerWindow(WindowNames::SenQ, [] { return verify::SenQWindow::create(); });
    windows().registerWindow(WindowNames::ZeroCheck,
                             [] { return verify::ZeroCheckWindow::create(); });
    windows().registerWindow(WindowNames::Chart1, [] { return new charts::ChartSetupWindow(0); });
    windows().registerWindow(WindowNames::Chart2, [] { return new charts::ChartSetupWindow(1); });
    windows().registerWindow(WindowNames::UserConfigure,
                             [] { return new config::ConfigureWindow; });
    // The curve windows load before they show: each factory adopts its
    // window, then loads it, so a click meanwhile finds it.
    config::registerCurveWindows();  // WindowNames::CalCurve1, CalCurve2, CalCurve3
    windows().registerWindow(WindowNames::SerialCom, [] { return new config::SerialComWindow; });
    windows().registerWindow(WindowNames::Display, [] { return new config::DisplayWindow; });
    windows().registerWindow(WindowNames::Simulation, [] { return new config::SimulationWindow; });
    logger::registerDataLoggerWindow();  // WindowNames::DataLogger
    verify::installCertificateHooks();
    windows().registerWindow(WindowNames::FactoryConfigure,
                             [] { return new factory::FactoryWindow; });
    // The parameter table loads before it shows, like the curve windows.
    paramtable::registerParamTableWindow();  // WindowNames::ParamTable
}

}  // namespace kestiva::app
