// Measures the texts a window shows against the room their widgets give them.
// Every label, push button, check box, radio button, group-box title, combo
// box (its current text and its longest entry), tab and page entry that is
// on screen is measured with its own font; a text that does not fit its
// widget's contents, or runs past the edge of a widget around it, is a cut.
#ifndef DV_TEST_TEXTFIT_H
#define DV_TEST_TEXTFIT_H

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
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
        for (QWidget* w : widgets) {
            if (!w->isVisible() || w->width() <= 0 || w->height() <= 0)
                continue;
            if (auto* link = qobject_cast<QCommandLinkButton*>(w))
                CommandLink(window, link);
            else if (auto* push = qobject_cast<QPushButton*>(w))
                Button(window, push, QStyle::SE_PushButtonContents);
            else if (auto* check = qobject_cast<QCheckBox*>(w))
                Button(window, check, QStyle::SE_CheckBoxContents);
            else if (auto* radio = qobject_cast<QRadioButton*>(w))
                Button(window, radio, QStyle::SE_RadioButtonContents);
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
        }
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
    static QRect Shown(QWidget* w, const QRect& rect)
    {
        QRect shown = rect;
        QPoint offset(0, 0);
        for (QWidget* p = w; p != nullptr; p = p->parentWidget()) {
            shown &= QRect(-offset, p->size());
            if (p->isWindow())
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
        if (need.width() > room.width() || need.height() > room.height()) {
            problem = "needs " + Size(need) + ", has " + Size(room.size());
        } else {
            const QRect drawn = QStyle::alignedRect(w->layoutDirection(), align, need, room);
            const QRect shown = Shown(w, drawn);
            if (shown != drawn)
                problem = "needs " + Size(need) + " at " + std::to_string(drawn.x()) + "," +
                          std::to_string(drawn.y()) + ", shown " + Size(shown.size()) + " of it";
        }
        if (problem.empty())
            return;
        const std::string line = window->objectName().toStdString() + ": " + Name(w) + " (" +
                                 w->metaObject()->className() + (what.isEmpty() ? "" : ", " + what.toStdString()) +
                                 ") \"" + text.toStdString() + "\" " + problem;
        const std::string key = window->objectName().toStdString() + "|" + Name(w) + "|" + text.toStdString();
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

    std::vector<std::string> m_cuts;
    std::set<std::string> m_seen;
};

} // namespace dvtest

#endif
