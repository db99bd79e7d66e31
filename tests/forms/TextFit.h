// Measures the texts a window shows against the room their widgets give them.
// Every label, push button, tool button, check box, radio button, group-box
// title, combo box (its current text and its longest entry), line edit,
// spin box (its widest value), tree cell, progress-bar text, tab and page
// entry that is on screen is measured with its own font; a text that does
// not fit its widget's contents, runs past the edge of a widget around it,
// or lies under another widget is a cut. So is a widget that does not lie
// inside its parent (a plain layout holder by the widgets it shows), and a
// tree row whose elided text reads as another row's does.
#ifndef DV_TEST_TEXTFIT_H
#define DV_TEST_TEXTFIT_H

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QFontMetrics>
#include <QAbstractSpinBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolBox>
#include <QWidget>
#include <QtMath>

#include <set>
#include <string>
#include <vector>

namespace dvtest {

class TextFit {
public:
    // Every cut found so far, one line each: window, widget, text, room.
    const std::vector<std::string>& Cuts() const { return m_cuts; }

    // Measures every text widget of `window` that is on screen now.
    void Look(QWidget* window)
    {
        QList<QWidget*> widgets = window->findChildren<QWidget*>();
        widgets.prepend(window);
        m_drawn.clear();
        for (QWidget* w : widgets) {
            if (!w->isVisible() || w->width() <= 0 || w->height() <= 0)
                continue;
            InsideParent(window, w);
            if (auto* link = qobject_cast<QCommandLinkButton*>(w))
                CommandLink(window, link);
            else if (auto* push = qobject_cast<QPushButton*>(w))
                Button(window, push, QStyle::SE_PushButtonContents);
            else if (auto* check = qobject_cast<QCheckBox*>(w))
                Button(window, check, QStyle::SE_CheckBoxContents);
            else if (auto* radio = qobject_cast<QRadioButton*>(w))
                Button(window, radio, QStyle::SE_RadioButtonContents);
            else if (auto* tool = qobject_cast<QToolButton*>(w))
                ToolButton(window, tool);
            else if (auto* header = qobject_cast<QAbstractButton*>(w))
                SectionHeader(window, header);
            else if (auto* label = qobject_cast<QLabel*>(w))
                Label(window, label);
            else if (auto* combo = qobject_cast<QComboBox*>(w))
                Combo(window, combo);
            else if (auto* box = qobject_cast<QGroupBox*>(w))
                GroupTitle(window, box);
            else if (auto* bar = qobject_cast<QTabBar*>(w))
                Tabs(window, bar);
            else if (auto* list = qobject_cast<QListWidget*>(w))
                ListEntries(window, list);
            else if (auto* tree = qobject_cast<QTreeWidget*>(w))
                TreeCells(window, tree);
            else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w))
                SpinBox(window, spin);
            else if (auto* edit = qobject_cast<QLineEdit*>(w))
                LineEdit(window, edit);
            else if (auto* bar = qobject_cast<QProgressBar*>(w))
                ProgressText(window, bar);
        }
        Covered(window, widgets);
    }

    // Shows every page of every tab widget, stacked widget and tool box of
    // `window` in turn (with the pages around it) and measures each time.
    void LookThroughPages(QWidget* window)
    {
        Look(window);
        QList<QWidget*> pagers;
        for (QWidget* w : window->findChildren<QWidget*>())
            if (qobject_cast<QTabWidget*>(w) || qobject_cast<QToolBox*>(w) ||
                (qobject_cast<QStackedWidget*>(w) && !qobject_cast<QTabWidget*>(w->parentWidget())))
                pagers.append(w);
        for (QWidget* pager : pagers) {
            const Pages pages = PagesOf(pager);
            for (int i = 0; i < pages.count; ++i) {
                ShowAncestors(pager);
                SetPage(pager, i);
                Settle(window);
                Look(window);
            }
            SetPage(pager, pages.current);
        }
        Settle(window);
    }

    static void Settle(QWidget* window)
    {
        for (QWidget* w : window->findChildren<QWidget*>())
            if (w->layout() != nullptr)
                w->layout()->activate();
        QCoreApplication::processEvents();
    }

private:
    struct Pages {
        int count;
        int current;
    };
    static Pages PagesOf(QWidget* pager)
    {
        if (auto* t = qobject_cast<QTabWidget*>(pager))
            return {t->count(), t->currentIndex()};
        if (auto* b = qobject_cast<QToolBox*>(pager))
            return {b->count(), b->currentIndex()};
        auto* s = static_cast<QStackedWidget*>(pager);
        return {s->count(), s->currentIndex()};
    }
    static void SetPage(QWidget* pager, int i)
    {
        if (auto* t = qobject_cast<QTabWidget*>(pager))
            t->setCurrentIndex(i);
        else if (auto* b = qobject_cast<QToolBox*>(pager))
            b->setCurrentIndex(i);
        else
            static_cast<QStackedWidget*>(pager)->setCurrentIndex(i);
    }
    // Makes current the page of every pager around `w` that holds it.
    static void ShowAncestors(QWidget* w)
    {
        for (QWidget* child = w, *parent = w->parentWidget(); parent != nullptr;
             child = parent, parent = parent->parentWidget()) {
            if (auto* stack = qobject_cast<QStackedWidget*>(parent)) {
                if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
                    tabs->setCurrentWidget(child);
                else
                    stack->setCurrentWidget(child);
            } else if (auto* box = qobject_cast<QToolBox*>(parent->parentWidget() ? parent->parentWidget()->parentWidget() : nullptr)) {
                // A tool box holds each page in a scroll area's viewport.
                const int index = box->indexOf(child);
                if (index >= 0)
                    box->setCurrentIndex(index);
            }
        }
    }

    static std::string Name(QWidget* w)
    {
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
            return w->objectName().toStdString();
        QWidget* named = w->parentWidget();
        while (named != nullptr && (named->objectName().isEmpty() || named->objectName().startsWith(QLatin1String("qt_"))))
            named = named->parentWidget();
        return std::string(w->metaObject()->className()) + " in " +
               (named != nullptr ? named->objectName().toStdString() : std::string("?"));
    }

    static std::string Size(const QSize& s) { return std::to_string(s.width()) + "x" + std::to_string(s.height()); }

    // The part of `rect` (in w's coordinates) that the widgets around w show.
    // A window larger than its screen shows its form in a scroll area of its
    // own (PlaceWindow): what lies past the area's edge is reached by
    // scrolling, not cut, and the area's bars cover nothing for good.
    static QScrollArea* WindowScrollArea(const QWidget* w)
    {
        for (const QWidget* p = w; p != nullptr && !p->isWindow(); p = p->parentWidget())
            if (p->objectName() == QLatin1String("dv_windowScrollArea"))
                return qobject_cast<QScrollArea*>(const_cast<QWidget*>(p));
        return nullptr;
    }
    static bool ScrolledForm(const QWidget* w)
    {
        QScrollArea* area = WindowScrollArea(w);
        return area != nullptr && area->widget() == w;
    }
    static bool WindowScrollBar(QWidget* w)
    {
        QScrollArea* area = WindowScrollArea(w);
        return area != nullptr && area != w && area->widget() != nullptr && !area->widget()->isAncestorOf(w) &&
               area->viewport() != w && !area->viewport()->isAncestorOf(w);
    }

    static QRect Shown(QWidget* w, const QRect& rect)
    {
        QRect shown = rect;
        QPoint offset(0, 0);
        for (QWidget* p = w; p != nullptr; p = p->parentWidget()) {
            shown &= QRect(-offset, p->size());
            if (p->isWindow() || ScrolledForm(p))
                break;
            offset += p->pos();
        }
        return shown;
    }

    // need: the text's size; room: where the widget draws it; the text sits
    // in the room by `align`.
    void Report(QWidget* window, QWidget* w, const QString& what, const QString& text, const QSize& need,
                const QRect& room, Qt::Alignment align)
    {
        std::string problem;
        const QRect drawn = QStyle::alignedRect(w->layoutDirection(), align, need, room);
        m_drawn.push_back({w, text, QRect(w->mapTo(window, drawn.topLeft()), drawn.size()) & QRect(w->mapTo(window, QPoint(0, 0)), w->size())});
        if (need.width() > room.width() || need.height() > room.height()) {
            problem = "needs " + Size(need) + ", has " + Size(room.size());
        } else {
            const QRect shown = Shown(w, drawn);
            if (shown != drawn)
                problem = "needs " + Size(need) + " at " + std::to_string(drawn.x()) + "," +
                          std::to_string(drawn.y()) + ", shown " + Size(shown.size()) + " of it";
        }
        Cut(window, w, what, text, problem);
    }

    void Cut(QWidget* window, QWidget* w, const QString& what, const QString& text, const std::string& problem)
    {
        if (problem.empty())
            return;
        const std::string line = window->objectName().toStdString() + ": " + Name(w) + " (" +
                                 w->metaObject()->className() + (what.isEmpty() ? "" : ", " + what.toStdString()) +
                                 ") \"" + text.toStdString() + "\" " + problem;
        const std::string key = window->objectName().toStdString() + "|" + Name(w) + "|" + what.toStdString() + "|" +
                                text.toStdString();
        if (m_seen.insert(key).second)
            m_cuts.push_back(line);
    }

    void Label(QWidget* window, QLabel* l)
    {
        const QString text = l->text();
        if (text.trimmed().isEmpty() || !l->pixmap(Qt::ReturnByValue).isNull())
            return;
        const int m = l->margin();
        QRect room = l->contentsRect().adjusted(m, m, -m, -m);
        if (l->indent() > 0) {
            if (l->alignment() & Qt::AlignLeft)
                room.setLeft(room.left() + l->indent());
            if (l->alignment() & Qt::AlignRight)
                room.setRight(room.right() - l->indent());
        }
        const bool rich = l->textFormat() == Qt::RichText ||
                          (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
        QSize need;
        if (rich) {
            // As the label lays out rich text: no document margin, wrapped
            // at the room's width when it wraps.
            QTextDocument doc;
            doc.setDefaultFont(l->font());
            doc.setDocumentMargin(0);
            doc.setHtml(text);
            if (l->wordWrap()) {
                doc.setTextWidth(room.width());
                need = QSize(qCeil(doc.idealWidth()), qCeil(doc.size().height()));
            } else {
                need = QSize(qCeil(doc.idealWidth()), qCeil(doc.size().height()));
            }
        } else {
            int flags = Qt::TextExpandTabs | (l->wordWrap() ? Qt::TextWordWrap : 0);
            const QRect bounds(0, 0, l->wordWrap() ? room.width() : 100000, 100000);
            need = QFontMetrics(l->font()).boundingRect(bounds, flags, text).size();
        }
        Report(window, l, QString(), text, need, room, l->alignment());
    }

    static QStyleOptionButton ButtonOption(QAbstractButton* b)
    {
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        opt.icon = b->icon();
        opt.iconSize = b->iconSize();
        if (auto* push = qobject_cast<QPushButton*>(b)) {
            if (push->autoDefault())
                opt.features |= QStyleOptionButton::AutoDefaultButton;
            if (push->isDefault())
                opt.features |= QStyleOptionButton::DefaultButton;
            if (push->isFlat())
                opt.features |= QStyleOptionButton::Flat;
        }
        return opt;
    }

    static QSize TextAndIcon(const QFont& font, const QString& text, const QIcon& icon, const QSize& iconSize)
    {
        QSize need = QFontMetrics(font).size(Qt::TextShowMnemonic, text);
        if (!icon.isNull())
            need = QSize(need.width() + iconSize.width() + 4, qMax(need.height(), iconSize.height()));
        return need;
    }

    void Button(QWidget* window, QAbstractButton* b, QStyle::SubElement contents)
    {
        if (b->text().isEmpty())
            return;
        const QStyleOptionButton opt = ButtonOption(b);
        const QRect room = b->style()->subElementRect(contents, &opt, b);
        const Qt::Alignment align = contents == QStyle::SE_PushButtonContents ? Qt::AlignCenter
                                                                              : Qt::AlignLeft | Qt::AlignVCenter;
        Report(window, b, QString(), b->text(), TextAndIcon(b->font(), b->text(), b->icon(), b->iconSize()), room,
               align);
    }

    // A command link draws its title beside its icon, in its title font.
    void CommandLink(QWidget* window, QCommandLinkButton* b)
    {
        if (b->text().isEmpty())
            return;
        QFont title;
        title.setBold(true);
        title.setPointSizeF(9.0);
        const QFont font = b->font().resolve(title);
        const int iconWidth = b->icon().actualSize(b->iconSize()).width();
        const int leftMargin = 7, topMargin = 10, rightMargin = 4;
        const QRect room = b->rect().adjusted(iconWidth + leftMargin + 6, topMargin, -rightMargin, 0);
        Report(window, b, QStringLiteral("page entry"), b->text(),
               QFontMetrics(font).size(Qt::TextShowMnemonic, b->text()), room, Qt::AlignLeft | Qt::AlignTop);
    }

    // The section headers of a tool box draw their text with 4 pixels
    // before it and 8 after.
    void SectionHeader(QWidget* window, QAbstractButton* b)
    {
        if (b->text().isEmpty() || qobject_cast<QToolBox*>(b->parentWidget()) == nullptr)
            return;
        const QRect room = b->rect().adjusted(4, 0, -8, 0);
        Report(window, b, QStringLiteral("page entry"), b->text(),
               QFontMetrics(b->font()).size(Qt::TextShowMnemonic, b->text()), room, Qt::AlignLeft | Qt::AlignVCenter);
    }

    void Combo(QWidget* window, QComboBox* c)
    {
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.editable = c->isEditable();
        opt.frame = c->hasFrame();
        opt.currentText = c->currentText();
        opt.iconSize = c->iconSize();
        opt.subControls = QStyle::SC_All;
        QRect room = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
        room.adjust(1, 0, -1, 0);
        const QFontMetrics fm(c->font());
        auto need = [&](int i) {
            QSize s = fm.size(0, c->itemText(i));
            if (!c->itemIcon(i).isNull())
                s.rwidth() += c->iconSize().width() + 4;
            return s;
        };
        const Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
        if (c->currentIndex() >= 0)
            Report(window, c, QStringLiteral("current entry"), c->currentText(), need(c->currentIndex()), room, align);
        int longest = -1;
        for (int i = 0; i < c->count(); ++i)
            if (longest < 0 || need(i).width() > need(longest).width())
                longest = i;
        if (longest >= 0 && longest != c->currentIndex())
            Report(window, c, QStringLiteral("longest entry"), c->itemText(longest), need(longest), room, align);
    }

    void GroupTitle(QWidget* window, QGroupBox* g)
    {
        if (g->title().isEmpty())
            return;
        QStyleOptionGroupBox opt;
        opt.initFrom(g);
        opt.text = g->title();
        opt.lineWidth = 1;
        opt.midLineWidth = 0;
        opt.textAlignment = g->alignment();
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        if (g->isCheckable())
            opt.subControls |= QStyle::SC_GroupBoxCheckBox;
        if (g->isFlat())
            opt.features |= QStyleOptionFrame::Flat;
        const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
        const QSize need = QFontMetrics(g->font()).size(Qt::TextShowMnemonic, g->title());
        // The style sizes the label to the title; it must lie inside the box.
        const QRect room = label & g->rect();
        Report(window, g, QStringLiteral("title"), g->title(), need, room, Qt::AlignCenter);
    }

    void Tabs(QWidget* window, QTabBar* bar)
    {
        const int pad = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
        for (int i = 0; i < bar->count(); ++i) {
            const QRect tab = bar->tabRect(i);
            QSize need = QFontMetrics(bar->font()).size(Qt::TextShowMnemonic, bar->tabText(i));
            need.rwidth() += pad;
            Report(window, bar, QStringLiteral("tab"), bar->tabText(i), need, tab, Qt::AlignCenter);
        }
    }

    void ListEntries(QWidget* window, QListWidget* list)
    {
        const QFontMetrics fm(list->font());
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem* item = list->item(i);
            const QRect rect = list->visualItemRect(item);
            if (rect.isEmpty())
                continue;
            QSize need = fm.size(0, item->text());
            if (!item->icon().isNull())
                need.rwidth() += list->iconSize().width() + 4;
            // The entry must fit the viewport, which shows the list.
            const QRect room(rect.topLeft(), QSize(list->viewport()->width() - rect.left(), rect.height()));
            Report(window, list->viewport(), QStringLiteral("page entry"), item->text(), need, room,
                   Qt::AlignLeft | Qt::AlignVCenter);
        }
    }


    // A tool button (a page's "Help") centres its text in its margins.
    void ToolButton(QWidget* window, QToolButton* b)
    {
        if (b->text().isEmpty() || b->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return;
        QStyleOptionToolButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        opt.toolButtonStyle = b->toolButtonStyle();
        opt.features = QStyleOptionToolButton::None;
        const QSize text = QFontMetrics(b->font()).size(Qt::TextShowMnemonic, b->text());
        const QSize whole = b->style()->sizeFromContents(QStyle::CT_ToolButton, &opt, text, b);
        const int mx = whole.width() - text.width(), my = whole.height() - text.height();
        const QRect room = b->rect().adjusted(mx / 2, my / 2, -(mx - mx / 2), -(my - my / 2));
        Report(window, b, QStringLiteral("tool button"), b->text(), text, room, Qt::AlignCenter);
    }

    // The room a line edit gives its text: its contents inside the frame,
    // less its text margins and the 2 pixels it keeps at either side.
    static QRect LineEditRoom(QLineEdit* e)
    {
        QStyleOptionFrame opt;
        opt.initFrom(e);
        opt.rect = e->rect();
        opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
        opt.midLineWidth = 0;
        opt.state |= QStyle::State_Sunken;
        const QRect contents = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e);
        return contents.marginsRemoved(e->textMargins()).adjusted(2, 0, -2, 0);
    }

    // A line's width (and the cursor's pixel after it); its height is the
    // room's, as the field centres and clips it.
    static QSize LineNeed(const QFont& font, const QString& text, const QRect& room)
    {
        const QFontMetrics fm(font);
        return QSize(fm.horizontalAdvance(text) + 1, qMin(fm.height(), room.height()));
    }

    void LineEdit(QWidget* window, QLineEdit* e)
    {
        QWidget* owner = e->parentWidget();
        if (qobject_cast<QAbstractSpinBox*>(owner) || qobject_cast<QComboBox*>(owner))
            return;
        const QString text = e->text().isEmpty() ? e->placeholderText() : e->displayText();
        if (text.isEmpty())
            return;
        const QRect room = LineEditRoom(e);
        Report(window, e, QStringLiteral("line edit"), text, LineNeed(e->font(), text, room), room,
               Qt::AlignLeft | Qt::AlignVCenter);
    }

    // A spin box: what it shows now and its widest value, in its edit field.
    void SpinBox(QWidget* window, QAbstractSpinBox* spin)
    {
        QLineEdit* edit = spin->findChild<QLineEdit*>();
        if (edit == nullptr)
            return;
        QStringList texts = {spin->text()};
        if (auto* i = qobject_cast<QSpinBox*>(spin)) {
            for (int v : {i->minimum(), i->maximum()})
                texts << i->prefix() + i->locale().toString(v) + i->suffix();
        } else if (auto* d = qobject_cast<QDoubleSpinBox*>(spin)) {
            for (double v : {d->minimum(), d->maximum()})
                texts << d->prefix() + d->locale().toString(v, 'f', d->decimals()) + d->suffix();
        }
        const QRect room = edit->geometry().adjusted(2, 0, -2, 0);
        for (const QString& text : texts)
            if (!text.isEmpty())
                Report(window, spin, QStringLiteral("spin box"), text, LineNeed(spin->font(), text, room), room,
                       Qt::AlignLeft | Qt::AlignVCenter);
    }

    // Every top-level row's cells, each in its column. A view that elides
    // may shorten a text too long for its cell when the row's tool tip holds
    // it whole; what each row shows must still read apart from the others.
    void TreeCells(QWidget* window, QTreeWidget* tree)
    {
        const QFontMetrics fm(tree->font());
        const int margin = tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1;
        for (int column = 0; column < tree->columnCount(); ++column) {
            QHash<QString, QString> shownFor; // what a row shows -> its whole text
            for (int row = 0; row < tree->topLevelItemCount(); ++row) {
                QTreeWidgetItem* item = tree->topLevelItem(row);
                const QString text = item->text(column);
                const QRect cell = tree->visualRect(tree->model()->index(row, column));
                if (cell.isEmpty() || text.isEmpty())
                    continue;
                const int icon = item->icon(column).isNull() ? 0 : tree->iconSize().width() + 4;
                const QSize need(fm.horizontalAdvance(text) + 2 * margin + icon, qMin(fm.height(), cell.height()));
                QString shown = text;
                if (need.width() > cell.width() && tree->textElideMode() != Qt::ElideNone &&
                    item->toolTip(column) == text) {
                    shown = fm.elidedText(text, tree->textElideMode(), cell.width() - 2 * margin - icon);
                } else {
                    Report(window, tree->viewport(), QStringLiteral("tree cell"), text, need, cell,
                           Qt::AlignLeft | Qt::AlignVCenter);
                }
                const auto same = shownFor.constFind(shown);
                if (same != shownFor.constEnd() && same.value() != text)
                    Cut(window, tree->viewport(), QStringLiteral("tree cell"), text,
                        "reads \"" + shown.toStdString() + "\" as \"" + same.value().toStdString() + "\" does");
                shownFor.insert(shown, text);
            }
        }
    }

    void ProgressText(QWidget* window, QProgressBar* bar)
    {
        if (!bar->isTextVisible() || bar->text().isEmpty())
            return;
        QStyleOptionProgressBar opt;
        opt.initFrom(bar);
        opt.minimum = bar->minimum();
        opt.maximum = bar->maximum();
        opt.progress = bar->value();
        opt.text = bar->text();
        opt.textVisible = true;
        opt.textAlignment = bar->alignment();
        opt.orientation = bar->orientation();
        const QRect room = bar->style()->subElementRect(QStyle::SE_ProgressBarLabel, &opt, bar);
        Report(window, bar, QStringLiteral("progress text"), bar->text(),
               QFontMetrics(bar->font()).size(0, bar->text()), room, Qt::AlignCenter);
    }

    // A widget reaches past its parent (a layout squeezed below its minimum
    // pushes its last widget out, a layout's holder runs past its frame and
    // cuts the frames of what it holds); pages, scrolled contents and Qt's
    // own parts are sized by their holders.
    void InsideParent(QWidget* window, QWidget* w)
    {
        QWidget* parent = w->parentWidget();
        if (w == window || w->isWindow() || parent == nullptr || w->objectName().startsWith(QLatin1String("qt_")) ||
            parent->objectName().startsWith(QLatin1String("qt_")) || qobject_cast<QStackedWidget*>(parent) ||
            qobject_cast<QAbstractScrollArea*>(parent) ||
            (parent->parentWidget() != nullptr && qobject_cast<QAbstractScrollArea*>(parent->parentWidget())))
            return;
        QRect g = w->geometry();
        if (w->metaObject() == &QWidget::staticMetaObject) {
            // A plain holder paints nothing of its own: it reaches as far as
            // the widgets it shows.
            QRect shows;
            for (QWidget* child : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                if (child->isVisibleTo(w) && !child->isWindow())
                    shows |= child->geometry();
            if (shows.isEmpty())
                return;
            g = shows.translated(w->pos());
        }
        if (QRect(QPoint(0, 0), parent->size()).contains(g))
            return;
        Cut(window, w, QStringLiteral("place"), QString(),
            "lies at " + std::to_string(g.x()) + "," + std::to_string(g.y()) + " " + Size(g.size()) +
                ", outside its parent " + Name(parent) + " " + Size(parent->size()));
    }

    // Widgets that paint their whole rectangle; the others paint only their
    // texts (labels, group-box titles).
    static bool PaintsWhole(QWidget* w)
    {
        return qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QLineEdit*>(w) ||
               qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QProgressBar*>(w) ||
               qobject_cast<QAbstractItemView*>(w) || qobject_cast<QAbstractSlider*>(w);
    }

    static bool Related(QWidget* a, QWidget* b) { return a == b || a->isAncestorOf(b) || b->isAncestorOf(a); }

    // A text under (or over) another widget's paint, or another text.
    void Covered(QWidget* window, const QList<QWidget*>& widgets)
    {
        const std::vector<Drawn> texts = m_drawn;
        for (const Drawn& t : texts) {
            for (QWidget* w : widgets) {
                if (w == window || !w->isVisible() || !PaintsWhole(w) || Related(w, t.widget) ||
                    w->window() != window->window() || WindowScrollBar(w))
                    continue;
                const QRect area = Shown(w, w->rect()).translated(w->mapTo(window, QPoint(0, 0)));
                if (area.intersects(t.rect))
                    Cut(window, t.widget, QStringLiteral("covered"), t.text, "lies under " + Name(w));
            }
            for (const Drawn& other : texts)
                if (&other != &t && !Related(other.widget, t.widget) && !PaintsWhole(other.widget) &&
                    other.rect.intersects(t.rect) && &other < &t)
                    Cut(window, t.widget, QStringLiteral("covered"), t.text,
                        "overlaps \"" + other.text.toStdString() + "\" of " + Name(other.widget));
        }
    }

    struct Drawn {
        QWidget* widget;
        QString text;
        QRect rect; // in the window's coordinates
    };
    std::vector<Drawn> m_drawn;
    std::vector<std::string> m_cuts;
    std::set<std::string> m_seen;
};

} // namespace dvtest

#endif
