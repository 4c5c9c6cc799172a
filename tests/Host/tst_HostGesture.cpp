/*
 * Pins how a drag on the host becomes a command and where a step through a category lands, using
 * fixed tables of inputs and expected results. A drag is covered in two stages: the lock tables
 * start from a point and a translation and expect undecided, rejected or a locked intent, and the
 * threshold tables start from an intent already chosen and expect a command or none. The slots
 * share no state, and each row stands alone, so rows can be added or run singly.
 */
#include "Host/HostGesture.h"

#include <QTest>

using namespace horvex;

// Columns and QFETCH carry values through Qt's metatype system, so these types are declared to it
// at global scope, with full names, before their first use.
Q_DECLARE_METATYPE(horvex::HostGestureLockDecision)
Q_DECLARE_METATYPE(horvex::HostGestureLayoutDirection)
Q_DECLARE_METATYPE(horvex::HostGestureIntent)
Q_DECLARE_METATYPE(std::optional<horvex::GestureCommand>)
Q_DECLARE_METATYPE(std::optional<int>)

class tst_HostGesture : public QObject {
    Q_OBJECT
private slots:
    void rawValues();
    // Qt Test finds a table by its name: the slot with the _data suffix fills the rows, then the
    // slot without it runs once per row. Rename the two together.
    void lockDecision_data();
    void lockDecision();
    void thresholds_data();
    void thresholds();
    void destination_data();
    void destination();
};

void tst_HostGesture::rawValues()
{
    // The count is fixed on purpose, so adding or removing a command fails here until this number
    // is changed too.
    QCOMPARE(allGestureCommands().size(), 10);
    for (GestureCommand c : allGestureCommands())
        QCOMPARE(fromRawValueGestureCommand(rawValue(c)), std::optional<GestureCommand>(c));
    // Lookup is exact: a different case or a leading space gives no command, so stored text has to
    // match letter for letter.
    QCOMPARE(fromRawValueGestureCommand(QStringLiteral("Next item")), std::optional(GestureCommand::nextItem));
    QCOMPARE(fromRawValueGestureCommand(QStringLiteral("next item")), std::nullopt);
    QCOMPARE(fromRawValueGestureCommand(QStringLiteral(" Next item")), std::nullopt);
    QCOMPARE(rawValue(GestureCommand::backToIndex), QStringLiteral("Back to index"));
}

void tst_HostGesture::lockDecision_data()
{
    // Each row must stream its values in the order and with the types of these columns, and the
    // test fetches them by the same names.
    QTest::addColumn<QPointF>("start");
    QTest::addColumn<QSizeF>("translation");
    QTest::addColumn<QSizeF>("container");
    QTest::addColumn<HostGestureLayoutDirection>("direction");
    QTest::addColumn<HostGestureLockDecision>("expected");
    const QSizeF big(1000, 800);
    const auto ltr = HostGestureLayoutDirection::leftToRight;
    const auto rtl = HostGestureLayoutDirection::rightToLeft;
    const QPointF mid(500, 400);
    // The longer side is 7, just under the 8 at which the next row locks. Upward drags have
    // negative heights, since y grows downward.
    QTest::newRow("short: undecided") << mid << QSizeF(5, -7) << big << ltr << HostGestureLockDecision::undecided();
    QTest::newRow("8 up locks next") << mid << QSizeF(0, -8) << big << ltr
                                     << HostGestureLockDecision::locked(HostGestureIntent::nextItem);
    // The vertical part must be at least 1.25 times the sideways part: 7 × 1.25 = 8.75, which 9
    // reaches. In the next row 8 × 1.25 = 10, which 9 misses, so the drag stays undecided rather
    // than being rejected.
    QTest::newRow("9 >= 8.75") << mid << QSizeF(7, -9) << big << ltr
                               << HostGestureLockDecision::locked(HostGestureIntent::nextItem);
    QTest::newRow("9 < 10") << mid << QSizeF(8, -9) << big << ltr << HostGestureLockDecision::undecided();
    QTest::newRow("down locks previous") << mid << QSizeF(0, 30) << big << ltr
                                         << HostGestureLockDecision::locked(HostGestureIntent::previousItem);
    QTest::newRow("sideways in middle rejected") << mid << QSizeF(20, 3) << big << ltr
                                                 << HostGestureLockDecision::rejected();
    QTest::newRow("x=24 ltr back") << QPointF(24, 400) << QSizeF(30, 2) << big << ltr
                                   << HostGestureLockDecision::locked(HostGestureIntent::backToIndex);
    // The same start and drag as the row before; only the layout direction differs, which swaps
    // the intents of the two side edges.
    QTest::newRow("x=24 rtl controls") << QPointF(24, 400) << QSizeF(30, 2) << big << rtl
                                       << HostGestureLockDecision::locked(HostGestureIntent::openControls);
    QTest::newRow("x=24 ltr outward rejected") << QPointF(24, 400) << QSizeF(-30, 2) << big << ltr
                                               << HostGestureLockDecision::rejected();
    // A start at the edge takes no vertical intent, however long the drag: 300 up would lock the
    // next item from the middle.
    QTest::newRow("edge vertical rejected") << QPointF(10, 400) << QSizeF(0, -300) << big << ltr
                                            << HostGestureLockDecision::rejected();
    QTest::newRow("trailing edge ltr controls") << QPointF(990, 400) << QSizeF(-40, 0) << big << ltr
                                                << HostGestureLockDecision::locked(HostGestureIntent::openControls);
    // One zero side is enough to reject; the height here is still 800.
    QTest::newRow("zero container") << mid << QSizeF(0, -50) << QSizeF(0, 800) << ltr
                                    << HostGestureLockDecision::rejected();
}

void tst_HostGesture::lockDecision()
{
    QFETCH(QPointF, start);
    QFETCH(QSizeF, translation);
    QFETCH(QSizeF, container);
    QFETCH(HostGestureLayoutDirection, direction);
    QFETCH(HostGestureLockDecision, expected);
    const auto decision = HostGestureResolver::lockDecision(start, translation, container, direction);
    QVERIFY(decision == expected);
    // Only the presence of an intent is compared with the decision's kind; which intent it is gets
    // checked through the decision above.
    const auto intent = HostGestureResolver::lockIntent(start, translation, container, direction);
    QCOMPARE(intent.has_value(), expected.kind == HostGestureLockDecision::Kind::locked);
}

void tst_HostGesture::thresholds_data()
{
    QTest::addColumn<HostGestureIntent>("intent");
    QTest::addColumn<QSizeF>("translation");
    QTest::addColumn<QSizeF>("predicted");
    QTest::addColumn<QSizeF>("container");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<std::optional<GestureCommand>>("expected");
    const QSizeF hd(1920, 1080), small(320, 200);
    const std::optional<GestureCommand> none;
    // The finger has moved only 10, but the predicted end of 80 passes the threshold, so a quick
    // flick commits. The next row has the same prediction with the actual movement pointing down,
    // and that gives nothing.
    QTest::newRow("flick up commits") << HostGestureIntent::nextItem << QSizeF(0, -10) << QSizeF(0, -80) << hd << false
                                      << std::optional(GestureCommand::nextItem);
    QTest::newRow("wrong way") << HostGestureIntent::nextItem << QSizeF(0, 10) << QSizeF(0, -80) << hd << false << none;
    QTest::newRow("slow 50 short of 64") << HostGestureIntent::nextItem << QSizeF(0, -50) << QSizeF(0, -50) << hd
                                         << false << none;
    // On a small container the threshold shrinks with its height: 0.17 × 200 = 34, and reaching it
    // exactly commits. On the 1080 high one the same share would be 183.6, yet the row above names
    // 64.
    QTest::newRow("Tv=34 on 200 high") << HostGestureIntent::previousItem << QSizeF(0, 34) << QSizeF(0, 34) << small
                                       << false << std::optional(GestureCommand::previousItem);
    QTest::newRow("33.9 short") << HostGestureIntent::previousItem << QSizeF(0, 33.9) << QSizeF(0, 33.9) << small
                                << false << none;
    // Sideways the share is of the width: 0.22 × 320 = 70.4, again inclusive, so 70 falls short.
    QTest::newRow("Th=70.4 on 320 wide") << HostGestureIntent::backToIndex << QSizeF(70.4, 0) << QSizeF(70.4, 0)
                                         << small << false << std::optional(GestureCommand::backToIndex);
    QTest::newRow("70 short of 70.4") << HostGestureIntent::backToIndex << QSizeF(70, 0) << QSizeF(70, 0) << small
                                      << false << none;
    QTest::newRow("controls left 72") << HostGestureIntent::openControls << QSizeF(-72, 0) << QSizeF(-72, 0) << hd
                                      << false << std::optional(GestureCommand::openControls);
    // Cancelling wins over distance: 200 is well past the threshold and still gives no command.
    QTest::newRow("cancelled") << HostGestureIntent::nextItem << QSizeF(0, -200) << QSizeF(0, -200) << hd << true
                               << none;
    QTest::newRow("zero container") << HostGestureIntent::nextItem << QSizeF(0, -200) << QSizeF(0, -200)
                                    << QSizeF(0, 0) << false << none;
}

void tst_HostGesture::thresholds()
{
    QFETCH(HostGestureIntent, intent);
    QFETCH(QSizeF, translation);
    QFETCH(QSizeF, predicted);
    QFETCH(QSizeF, container);
    QFETCH(bool, cancelled);
    QFETCH(std::optional<GestureCommand>, expected);
    // Every row runs left to right, so going back is a positive width and opening the controls a
    // negative one.
    QCOMPARE(HostGestureResolver::command(intent, translation, predicted, container,
                                          HostGestureLayoutDirection::leftToRight, cancelled),
             expected);
}

void tst_HostGesture::destination_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QList<QList<int>>>("groups");
    QTest::addColumn<int>("delta");
    QTest::addColumn<std::optional<int>>("expected");
    const QList<QList<int>> one = {{3, 7, 9}};
    QTest::newRow("+1") << 7 << one << 1 << std::optional(9);
    // 7 sits at index 1 of three, so +2 gives 3, which wraps to index 0. For -4 the sum is -3, a
    // full turn back, also index 0.
    QTest::newRow("+2 wraps") << 7 << one << 2 << std::optional(3);
    QTest::newRow("-1") << 7 << one << -1 << std::optional(3);
    QTest::newRow("-4 wraps") << 7 << one << -4 << std::optional(3);
    QTest::newRow("last +1 is first") << 9 << one << 1 << std::optional(3);
    // A group of one has nowhere else to go, so the result is empty rather than 5 itself.
    QTest::newRow("single group") << 5 << QList<QList<int>>{{5}, {1, 2}} << 1 << std::optional<int>();
    QTest::newRow("in no group") << 4 << one << 1 << std::optional<int>();
    // 2 is in both groups. In the first it is last, so +1 wraps to 1; the second would have given
    // 8.
    QTest::newRow("first group holding it wins") << 2 << QList<QList<int>>{{1, 2}, {2, 8, 9}} << 1
                                                 << std::optional(1);
}

void tst_HostGesture::destination()
{
    QFETCH(int, from);
    QFETCH(QList<QList<int>>, groups);
    QFETCH(int, delta);
    QFETCH(std::optional<int>, expected);
    QCOMPARE(HostCategoryNavigator::destination(from, groups, delta), expected);
}

// The tests use no windows or fonts, so a core application without a display is enough.
QTEST_GUILESS_MAIN(tst_HostGesture)
#include "tst_HostGesture.moc"
