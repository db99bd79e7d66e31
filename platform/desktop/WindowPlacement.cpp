#include "WindowPlacement.h"

#include <QApplication>
#include <QCursor>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace {

const char* const kScrollAreaName = "dv_windowScrollArea";

// The screen a window will show on.
QScreen* TargetScreen(const QWidget& window)
{
    if (const QWidget* parent = window.parentWidget())
        return parent->window()->screen();
    const QWidget* active = QApplication::activeWindow();
    if (active != nullptr && active != &window)
        return active->screen();
    if (QScreen* pointer = QGuiApplication::screenAt(QCursor::pos()))
        return pointer;
    return QGuiApplication::primaryScreen();
}

// What a scroll bar takes from the window's room.
int ScrollBarRoom(const QWidget& window)
{
    const QStyle* style = window.style();
    int room = style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &window);
    if (style->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, nullptr, &window))
        room += style->pixelMetric(QStyle::PM_ScrollView_ScrollBarSpacing, nullptr, &window);
    return room;
}

QScrollArea* ScrollAreaOf(QWidget& window)
{
    return window.findChild<QScrollArea*>(QString::fromLatin1(kScrollAreaName), Qt::FindDirectChildrenOnly);
}

QScrollArea* NewScrollArea()
{
    auto* area = new QScrollArea;
    area->setObjectName(QString::fromLatin1(kScrollAreaName));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(false);
    // The form's own widgets keep the tab order.
    area->setFocusPolicy(Qt::NoFocus);
    return area;
}

// Moves the window's form, at its size, into a scroll area that fills the
// window.
QScrollArea* WrapForm(QWidget& window, const QSize& form)
{
    QScrollArea* area = NewScrollArea();
    if (auto* main = qobject_cast<QMainWindow*>(&window)) {
        // Without menu or status bar the central widget is the whole form.
        QWidget* central = main->takeCentralWidget();
        central->setFixedSize(form);
        area->setWidget(central);
        main->setCentralWidget(area);
        return area;
    }
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("dv_windowForm"));
    // A layout set on the holder leaves the window, with the widgets it manages.
    if (QLayout* layout = window.layout())
        holder->setLayout(layout);
    for (QObject* child : window.children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget == nullptr || widget->isWindow())
            continue;
        const bool hidden = widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide);
        widget->setParent(holder);
        widget->setVisible(!hidden);
    }
    holder->setFixedSize(form);
    area->setWidget(holder);
    auto* fill = new QVBoxLayout(&window);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(area);
    return area;
}

} // namespace

WindowFit FitWindow(const QRect& available, const QSize& form, const QMargins& frame, int scrollBar)
{
    const QSize room(std::max(available.width() - frame.left() - frame.right(), 1),
                     std::max(available.height() - frame.top() - frame.bottom(), 1));
    WindowFit fit{QPoint(), form, false};
    if (form.width() > room.width() || form.height() > room.height()) {
        bool across = form.width() > room.width();
        bool down = form.height() > room.height();
        // One bar takes room from the other direction.
        if (down && !across && form.width() + scrollBar > room.width())
            across = true;
        if (across && !down && form.height() + scrollBar > room.height())
            down = true;
        fit.size = QSize(std::min(form.width() + (down ? scrollBar : 0), room.width()),
                         std::min(form.height() + (across ? scrollBar : 0), room.height()));
        fit.scrolls = true;
    }
    const QSize whole = fit.size.grownBy(frame);
    fit.framePosition = available.topLeft() + QPoint(std::max((available.width() - whole.width()) / 2, 0),
                                                     std::max((available.height() - whole.height()) / 2, 0));
    return fit;
}

QMargins FrameAllowance()
{
    QMargins frame(4, 40, 4, 4);
    for (QWindow* shown : QGuiApplication::topLevelWindows()) {
        if (!shown->isVisible())
            continue;
        const QMargins m = shown->frameMargins();
        frame = QMargins(std::max(frame.left(), m.left()), std::max(frame.top(), m.top()),
                         std::max(frame.right(), m.right()), std::max(frame.bottom(), m.bottom()));
    }
    return frame;
}

void PlaceWindow(QWidget& window)
{
    QScreen* screen = TargetScreen(window);
    if (screen == nullptr)
        return;
    // As show would: a window sized by its layout takes its size hint.
    if (!window.testAttribute(Qt::WA_Resized))
        window.adjustSize();
    const bool fixed = window.minimumSize() == window.maximumSize();
    QScrollArea* area = ScrollAreaOf(window);
    // The form: what the window shows, at the size it was made for.
    QSize form = window.size();
    if (area != nullptr && area->widget() != nullptr)
        form = area->widget()->size();
    const WindowFit fit = FitWindow(screen->availableGeometry(), form, FrameAllowance(), ScrollBarRoom(window));
    if (fit.scrolls && area == nullptr)
        WrapForm(window, form);
    if (fit.scrolls || area != nullptr) {
        if (fixed) {
            window.setFixedSize(fit.size);
        } else {
            // The form's layout no longer holds the window to its size.
            window.setMinimumSize(window.minimumSizeHint().boundedTo(fit.size));
            window.resize(fit.size);
        }
    }
    window.move(fit.framePosition);
}
