/*
 * Builds what the curve suites start from. curveMeter takes a started meter, fills curves 1 to 3
 * in the model with their temperatures from kCurveRefTemps, sets parameter 216 to "2", resumes
 * refresh and empties the sent log. RecordingCurveView holds a curve window's controls as plain
 * maps and sets, laid out as the window starts them for the given curve.
 */
#include "CurveTestSupport.h"

#include "ConfigTestSupport.h"
#include "link/Link.h"
#include "meter-emulator/MeterModel.h"
#include "platform/EventLoop.h"

namespace kestiva::test {

std::unique_ptr<MeterFixture> curveMeter() {
    std::unique_ptr<MeterFixture> fixture = startedMeter();
    if (!fixture) {
        return nullptr;
    }
    for (int curve = 1; curve <= 3; ++curve) {
        fixture->model().fillCurve(curve, kCurveRefTemps[curve - 1]);
    }
    fixture->model().setParam(216, QStringLiteral("2"));
    link::resumeRefresh();
    // The log is emptied last, so the set-up's requests never show in a test's log.
    fixture->clearSent();
    return fixture;
}

RecordingCurveView::RecordingCurveView(int curve) {
    hidden = {Check_Curve2, Check_Curve3};
    texts[Text_temp] = curve == 3 ? QString() : QStringLiteral("0");
    texts[Text_kfact] = QStringLiteral(" ");
}

void RecordingCurveView::showControl(Control control, bool shown) {
    if (shown) {
        hidden.remove(control);
    } else {
        hidden.insert(control);
    }
}

QImage RecordingCurveView::gridPicture() {
    // The time is stamped here so a test can compare when the grid was taken with the requests
    // around it.
    pictureTakenAt = platform::monotonicMs();
    return picture;
}

}  // namespace kestiva::test
