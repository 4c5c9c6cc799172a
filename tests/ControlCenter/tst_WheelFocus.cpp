// The wheel over a page scrolls the page, whatever control passes under the pointer; a
// control turns with the wheel only once a click or Tab has given it the focus.

#include "ControlCenter/AppLookAndFeel.h"
#include "support/WheelInput.h"

#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

using namespace horvex;

namespace {

// A control of each kind the wheel turns, with a value in the middle of its range.
using MakeControl = std::function<QWidget*(QWidget* parent)>;

QWidget* choiceBox(QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->addItems({QStringLiteral("Off"), QStringLiteral("5 minutes"), QStringLiteral("10 minutes"),
                   QStringLiteral("30 minutes")});
    box->setCurrentIndex(1);
    return box;
}
QWidget* spinBox(QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setRange(0, 100);
    box->setValue(50);
    return box;
}
QWidget* slider(QWidget* parent)
{
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setRange(0, 100);
    s->setValue(50);
    return s;
}
QWidget* tabBar(QWidget* parent)
{
    auto* bar = new QTabBar(parent);
    for (const char* name : {"Clock", "Theme", "Language", "Style"})
        bar->addTab(QString::fromLatin1(name));
    bar->setCurrentIndex(1);
    return bar;
}

// What the control shows as its value.
int valueOf(const QWidget* control)
{
    if (auto* box = qobject_cast<const QComboBox*>(control))
        return box->currentIndex();
    if (auto* box = qobject_cast<const QSpinBox*>(control))
        return box->value();
    if (auto* s = qobject_cast<const QSlider*>(control))
        return s->value();
    if (auto* bar = qobject_cast<const QTabBar*>(control))
        return bar->currentIndex();
    return -1;
}

} // namespace

Q_DECLARE_METATYPE(MakeControl)

class tst_WheelFocus : public QObject {
    Q_OBJECT

    // A page taller than its window, the control in its middle, as a settings page in a small
    // window stands.
    struct Page {
        QScrollArea area;
        QWidget* control = nullptr;
        QPoint controlCentre() const
        {
            return control->mapTo(const_cast<QScrollArea*>(&area), control->rect().center());
        }
        int scrolled() const { return area.verticalScrollBar()->value(); }
    };
    std::unique_ptr<Page> page(const MakeControl& make)
    {
        auto page = std::make_unique<Page>();
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->addSpacing(400);
        page->control = make(content);
        column->addWidget(page->control);
        column->addSpacing(1200);
        page->area.setWidget(content);
        page->area.setWidgetResizable(true);
        page->area.resize(400, 300);
        page->area.show();
        page->area.activateWindow();
        if (!QTest::qWaitForWindowActive(&page->area))
            return nullptr;
        // The window's first control took the focus as it opened: the page has it back, as
        // it has when a person opened it with a click elsewhere.
        page->area.setFocus(Qt::OtherFocusReason);
        if (page->control->hasFocus())
            return nullptr;
        page->area.verticalScrollBar()->setValue(300);
        return page;
    }

    // The table of both tests: one control of each kind.
    static void controls_data()
    {
        QTest::addColumn<MakeControl>("make");
        QTest::newRow("choice box") << MakeControl(choiceBox);
        QTest::newRow("spin box") << MakeControl(spinBox);
        QTest::newRow("slider") << MakeControl(slider);
        QTest::newRow("tab bar") << MakeControl(tabBar);
    }

private slots:
    void initTestCase() { WheelFocus::install(); }

    // Unfocused, the control lets the wheel through to the page, and does not take the focus.
    void wheelOverAnUnfocusedControlScrollsThePage_data() { controls_data(); }
    void wheelOverAnUnfocusedControlScrollsThePage()
    {
        QFETCH(MakeControl, make);
        const auto p = page(make);
        QVERIFY(p);
        QVERIFY(p->area.viewport()->rect().contains(p->area.viewport()->mapFrom(&p->area, p->controlCentre())));
        const int value = valueOf(p->control);
        const int before = p->scrolled();
        for (bool down : {true, false, false}) {
            const int from = p->scrolled();
            test::turnWheel(&p->area, p->controlCentre(), down);
            QCOMPARE(valueOf(p->control), value);
            QVERIFY(!p->control->hasFocus());
            QVERIFY2(down ? p->scrolled() > from : p->scrolled() < from, "the page did not scroll");
        }
        QVERIFY(p->scrolled() < before);
    }

    // Given the focus (here by Tab's reason), the control turns with the wheel, and the page
    // stays where it is.
    void aFocusedControlTakesTheWheel_data() { controls_data(); }
    void aFocusedControlTakesTheWheel()
    {
        QFETCH(MakeControl, make);
        const auto p = page(make);
        QVERIFY(p);
        p->control->setFocus(Qt::TabFocusReason);
        QVERIFY(p->control->hasFocus());
        const int value = valueOf(p->control);
        const int before = p->scrolled();
        test::turnWheel(&p->area, p->controlCentre(), false);
        QVERIFY(valueOf(p->control) != value);
        QCOMPARE(p->scrolled(), before);
    }
};

QTEST_MAIN(tst_WheelFocus)
#include "tst_WheelFocus.moc"
