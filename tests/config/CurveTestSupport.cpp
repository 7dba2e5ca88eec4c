#include "CurveTestSupport.h"

#include "platform/EventLoop.h"

namespace kestiva::test {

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
    pictureTakenAt = platform::monotonicMs();
    return picture;
}

}  // namespace kestiva::test
