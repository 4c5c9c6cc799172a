// The control center in the narrowest window the program allows (480 points wide) and on the
// way there: nothing runs past the page's right edge, and controls that share a row share its
// middle.

#include "ControlCenter/ControlCenterHub.h"
#include "ControlCenter/ControlCenterView.h"
#include "ControlCenter/JourneyKit.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

using namespace horvex;

namespace {

void settle(int ms = 150) { test::settle(ms); }

// Matches the whole text exactly and skips labels hidden under root, so changed wording gives
// null, which the callers check with QVERIFY.
QLabel* labelSaying(QWidget* root, const QString& text)
{
    for (QLabel* l : root->findChildren<QLabel*>())
        if (l->text() == text && l->isVisibleTo(root))
            return l;
    return nullptr;
}

// Puts a widget's rectangle in root's coordinates so that widgets with different parents can be
// compared. mapTo needs root to be w itself or one of its ancestors.
QRect placed(const QWidget* w, const QWidget* root) { return QRect(w->mapTo(root, QPoint()), w->size()); }

// Two controls on one row (their heights overlap) have the same middle; on rows of their own
// they do not matter to each other. The text of a label is what counts, not its box.
QString misaligned(const QWidget* a, const QWidget* b, const QWidget* root)
{
    const QRect ra = placed(a, root), rb = placed(b, root);
    // QRect::bottom() is the last row of pixels inside the rectangle. A control covering 10 to 29
    // and one starting at 30 are on separate rows; one starting at 29 still counts as sharing the
    // row.
    if (ra.bottom() < rb.top() || rb.bottom() < ra.top())
        return {};
    const int offset = ra.center().y() - rb.center().y();
    // Whole-pixel centres can differ by one even when the controls are centred: 20 px high at top
    // 6 has its centre at 15, while 23 px high at top 5 has it at 16.
    if (std::abs(offset) <= 1)
        return {};
    return QStringLiteral("%1 at %2, %3 at %4: %5 px apart")
        .arg(a->objectName().isEmpty() ? QLatin1String(a->metaObject()->className()) : a->objectName())
        .arg(ra.center().y())
        .arg(b->objectName().isEmpty() ? QLatin1String(b->metaObject()->className()) : b->objectName())
        .arg(rb.center().y())
        .arg(offset);
}

} // namespace

class tst_NarrowWindow : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Has to be set before the look is installed or a view is built, so that whatever looks up
        // this variable finds the temporary directory. m_home is a member so that the directory
        // lasts for the whole run.
        qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
        test::pointServicesAtNowhere();
        AppLookAndFeel::install();
    }

    void nothingPastTheRightEdge_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("segment"); // the page's style picked first, if any
        QTest::newRow("hub with the welcome card") << "hub" << -1;
        QTest::newRow("gallery") << "gallery" << -1;
        QTest::newRow("widgets") << "widgets" << -1;
        QTest::newRow("displays, clocks") << "displays" << 0;
        QTest::newRow("displays, boards") << "displays" << 1;
        QTest::newRow("displays, after dark") << "displays" << 2;
        QTest::newRow("displays, quellor home") << "displays" << 3;
        QTest::newRow("clocks") << "clocks" << -1;
        // The row's name is only a label in the test report; the route string is what selects the
        // page.
        QTest::newRow("instruments") << "information" << -1;
        QTest::newRow("watch") << "watch" << -1;
    }
    void nothingPastTheRightEdge()
    {
        QFETCH(QString, route);
        QFETCH(int, segment);
        ControlCenterView view(HorvexSettings(), true, fromRawValueControlCenterRoute(route), std::nullopt, false, {});
        if (route == QLatin1String("gallery"))
            view.showGallery();
        // A segment of -1 leaves the picker alone. The click comes before the resize and show, so
        // the window first appears with the chosen style.
        if (segment >= 0) {
            auto* picker = view.findChild<SegmentedControl*>(QStringLiteral("display-journey-picker"));
            QVERIFY(picker);
            picker->segment(segment)->click();
        }
        view.resize(480, 760);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        settle(300);
        // A page that is not a scroll area gives null here; it then serves as its own frame, and
        // the scroll bar check is skipped.
        auto* area = qobject_cast<QScrollArea*>(view.page());
        QWidget* page = area ? area->widget() : view.page();
        QWidget* frame = area ? area->viewport() : view.page();
        QVERIFY(page && frame);
        QStringList past;
        if (area && area->horizontalScrollBar()->maximum() > 0)
            past << QStringLiteral("the page scrolls sideways by %1").arg(area->horizontalScrollBar()->maximum());
        for (QWidget* w : page->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(page))
                continue;
            const QRect r = placed(w, frame);
            // QRect::right() is left + width - 1, hence >=. In a frame 480 wide, a widget at 400
            // that is 80 wide has right 479 and passes; at 81 wide it has 480 and is reported as
            // ending at 481.
            if (r.right() >= frame->width())
                past << QStringLiteral("%1 (%2) ends at %3 of %4")
                            .arg(w->objectName(), QLatin1String(w->metaObject()->className()))
                            .arg(r.right() + 1)
                            .arg(frame->width());
        }
        QVERIFY2(past.isEmpty(), qPrintable(past.join(QLatin1Char('\n'))));
    }

    // From the narrowest window to the default one, ten points at a time.
    void rowsShareTheirMiddle_data()
    {
        QTest::addColumn<int>("width");
        // Both ends are included, which makes 63 rows, each with two freshly built views.
        for (int width = 480; width <= 1100; width += 10)
            QTest::newRow(qPrintable(QString::number(width))) << width;
    }
    void rowsShareTheirMiddle()
    {
        QFETCH(int, width);
        QStringList faults;
        {
            ControlCenterView view(HorvexSettings(), false, ControlCenterRoute::displays, std::nullopt, false, {});
            view.resize(width, 760);
            view.show();
            QVERIFY(QTest::qWaitForWindowExposed(&view));
            settle();
            auto* picker = view.findChild<QComboBox*>(QStringLiteral("quellor-mode-idle-picker"));
            auto* start = view.findChild<QPushButton*>(QStringLiteral("quellor-mode-start"));
            QLabel* label = labelSaying(&view, QStringLiteral("Start when idle"));
            QVERIFY(picker && start && label);
            // All three pairs are compared because the one-pixel tolerance does not carry over:
            // centres at 10, 11 and 12 pass as neighbours, yet the outer two are 2 px apart. Pairs
            // that have wrapped onto different rows add only an empty string.
            faults << misaligned(label, picker, &view) << misaligned(start, picker, &view)
                   << misaligned(start, label, &view);
        }
        {
            ControlCenterView view(HorvexSettings(), false, ControlCenterRoute::clocks, std::nullopt, false, {});
            view.resize(width, 760);
            view.show();
            QVERIFY(QTest::qWaitForWindowExposed(&view));
            settle();
            auto* search = view.findChild<QLineEdit*>(QStringLiteral("clocks-search"));
            auto* filter = view.findChild<QComboBox*>(QStringLiteral("clock-group-filter"));
            QLabel* label = labelSaying(&view, QStringLiteral("Clock group"));
            QVERIFY(search && filter && label);
            faults << misaligned(search, filter, &view) << misaligned(label, filter, &view)
                   << misaligned(search, label, &view);
        }
        // Six results are always appended by this point, empty ones for aligned pairs. Without
        // removing those, the list would never be empty and every width would fail.
        faults.removeAll(QString());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(tst_NarrowWindow)
#include "tst_NarrowWindow.moc"
