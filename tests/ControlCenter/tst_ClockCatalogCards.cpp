// The Clocks page's cards show each face whole: every word the face draws for the card lies
// inside the card's picture, no two words drawn over each other, at the widths the page's grid
// gives its cards; and the card lays its picture out as the page's card layout asks.

#include "ControlCenter/ClockCatalogView.h"
#include "ControlCenter/JourneyKit.h"
#include "Host/FacePreview.h"
#include "Model/ClockGrouping.h"
#include "Model/FaceRegistry.h"
#include "Platform/Surface/GraphicsContextPrivate.h"
#include "support/FaceRender.h"

#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

using namespace horvex;

namespace {

// The card's picture and the texts drawn for it, in its pixels, drawn on a fresh thread (so that
// no picture a face keeps comes from an earlier drawing, without its words).
std::vector<DrawnText> cardTexts(const QString& faceID, const HorvexSettings& settings, const ScreenData& data,
                                 Date date, QSize pixels, QImage* picture)
{
    std::vector<DrawnText> log;
    *picture = test::renderOnFreshThread([&] {
        drawnTextLog() = &log;
        QImage image = ClockCatalogCard::previewPicture(faceID, settings, data, date, pixels, 1.0);
        drawnTextLog() = nullptr;
        return image;
    });
    return log;
}

QString describe(const std::vector<DrawnText>& texts)
{
    QList<test::TextInk> list;
    for (const DrawnText& t : texts)
        list.append({t.text, t.ink});
    return test::describeTexts(list);
}

// The texts of a face drawn full screen, on a canvas of `size` points at a pixel a point.
std::vector<DrawnText> fullScreenTexts(const QString& faceID, const HorvexSettings& settings, const ScreenData& data,
                                       Date date, QSize size)
{
    std::vector<DrawnText> log;
    test::renderOnFreshThread([&] {
        drawnTextLog() = &log;
        QImage image = renderFacePreview(faceID, settings, data, date, size, 1.0);
        drawnTextLog() = nullptr;
        return image;
    });
    return log;
}

// Whether two drawn texts print over each other: a pixel both cover at least half.
bool overprint(const DrawnText& a, const DrawnText& b)
{
    if (!a.ink.intersects(b.ink) || a.coverage.isNull() || b.coverage.isNull())
        return false;
    const QRect common = a.ink.toAlignedRect().intersected(b.ink.toAlignedRect());
    for (int y = common.top(); y <= common.bottom(); ++y)
        for (int x = common.left(); x <= common.right(); ++x) {
            const QPoint pa = QPoint(x, y) - a.coverageOrigin, pb = QPoint(x, y) - b.coverageOrigin;
            if (a.coverage.rect().contains(pa) && b.coverage.rect().contains(pb)
                && qAlpha(a.coverage.pixel(pa)) >= 128 && qAlpha(b.coverage.pixel(pb)) >= 128)
                return true;
        }
    return false;
}

// Whether drawings of two texts print over each other in `log`.
bool overprintIn(const std::vector<DrawnText>& log, const QString& a, const QString& b)
{
    for (const DrawnText& f : log)
        for (const DrawnText& g : log)
            if (f.text == a && g.text == b && overprint(f, g))
                return true;
    return false;
}

// Empty when the card's texts lie inside its picture and no two print over each other; else what
// is wrong. What the face does full screen it may do on its card: a text it sets partly beyond its
// canvas (Concentric's outer rings run past the corners), or over another, is its own design.
QString crowding(const std::vector<DrawnText>& card, const QRectF& area, const std::vector<DrawnText>& full,
                 const QRectF& fullArea)
{
    const auto leavesFull = [&](const QString& text) {
        return std::any_of(full.begin(), full.end(), [&](const DrawnText& f) {
            return f.text == text && !f.ink.isEmpty() && !fullArea.contains(f.ink);
        });
    };
    for (const DrawnText& t : card)
        if (!t.ink.isEmpty() && !area.contains(t.ink) && !leavesFull(t.text))
            return QStringLiteral("\"%1\" leaves the card").arg(t.text);
    // A text drawn twice in one place (a glow under its ink, a shadow) is one text; drawn again
    // elsewhere over itself (a chart's label twice), two.
    const auto samePlace = [](const DrawnText& a, const DrawnText& b) {
        const QPointF d = a.ink.center() - b.ink.center();
        return a.text == b.text && std::abs(d.x()) <= std::max(2.0, 0.1 * a.ink.width())
            && std::abs(d.y()) <= std::max(2.0, 0.1 * a.ink.height());
    };
    for (size_t i = 0; i < card.size(); ++i)
        for (size_t j = i + 1; j < card.size(); ++j)
            if (!samePlace(card[i], card[j]) && overprint(card[i], card[j])
                && !overprintIn(full, card[i].text, card[j].text))
                return QStringLiteral("\"%1\" prints over \"%2\"").arg(card[i].text, card[j].text);
    return {};
}

} // namespace

class tst_ClockCatalogCards : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
    }

    // Every face of every group at the narrowest and widest card the grid makes: at an instant
    // with long words (a Wednesday in September, two minutes to ten at night, in 12-hour time),
    // at a short afternoon one, and late in the evening; without data (the page has none until the
    // window has some) and with the sample readings (weather, tide, place) that fill every slot.
    void everyFaceIsWholeOnItsCard_data()
    {
        QTest::addColumn<QString>("faceID");
        QTest::addColumn<int>("inner");
        QTest::addColumn<bool>("twelveHour");
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("sample");
        struct Case {
            const char* name;
            bool twelveHour;
            const char* instant;
            bool sample;
        };
        const Case cases[] = {
            {"afternoon", false, "2026-12-17T15:42:07-05:00", false},
            {"long words, 12-hour", true, "2026-09-30T21:58:30-04:00", false},
            {"late evening", false, "2026-12-16T22:11:20-05:00", false},
            {"sample data", false, "2026-12-17T15:42:07-05:00", true},
            {"sample data, long words, 12-hour", true, "2026-09-30T21:58:30-04:00", true},
        };
        QSet<QString> seen;
        for (const ClockGroup& group : ClockGrouping::groups())
            for (const FaceDescriptor& d : ClockGrouping::descriptors(group)) {
                if (seen.contains(d.id))
                    continue;
                seen.insert(d.id);
                // The grid's columns are 150 to 225 points; the card pads its picture by 13.
                for (const int column : {150, 225})
                    for (const Case& c : cases) {
                        const QByteArray name = QStringLiteral("%1, %2 wide, %3").arg(d.id).arg(column)
                                                    .arg(QLatin1String(c.name)).toUtf8();
                        QTest::newRow(name.constData()) << d.id << column - 26 << c.twelveHour
                                                        << QString::fromLatin1(c.instant) << c.sample;
                    }
            }
    }
    void everyFaceIsWholeOnItsCard()
    {
        QFETCH(QString, faceID);
        QFETCH(int, inner);
        QFETCH(bool, twelveHour);
        QFETCH(QString, instant);
        QFETCH(bool, sample);
        const Date date = *Date::fromISO8601(instant);
        HorvexSettings settings;
        settings.twelveHour = twelveHour;
        const ScreenData data = sample ? ScreenData::mock() : ScreenData();
        const QSize pixels(inner, int(std::lround(inner / ClockCatalogCard::previewAspect(faceID))));
        QImage picture;
        const std::vector<DrawnText> texts = cardTexts(faceID, settings, data, date, pixels, &picture);
        QCOMPARE(picture.size(), pixels);
        // The face as it opens full screen, for what it does there too.
        const QSize fullScreen(1600, int(std::lround(1600 / ClockCatalogCard::previewAspect(faceID))));
        const std::vector<DrawnText> full = fullScreenTexts(faceID, settings, data, date, fullScreen);
        const QString wrong = crowding(texts, QRectF(picture.rect()), full, QRectF(QPointF(0, 0), fullScreen));
        if (!wrong.isEmpty())
            test::savePng(picture, QDir::temp().filePath(QStringLiteral("clock-card-%1.png").arg(faceID)));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong + QStringLiteral(": ") + describe(texts)));
    }

    // The page in a 1400 by 1000 window: each card's picture fills the card's preview (padded by
    // 13, of the face's tile proportions, above the name and blurb), at the preview's pixels.
    void cardsLayTheirPicturesAsThePageAsks()
    {
        ClockCatalogSceneStorage storage;
        ClockCatalogView view(HorvexSettings(), {}, &storage);
        view.resize(1400 - 220, 1000);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        int checked = 0;
        for (const QString& groupID : view.shownGroupIDs()) {
            LazyGrid* grid = view.grid(groupID);
            for (int i = 0; i < grid->count(); ++i) {
                auto* card = qobject_cast<ClockCatalogCard*>(grid->ensureItem(i));
                QVERIFY(card);
                view.ensureWidgetVisible(card);
                const QString id = card->descriptor().id;
                QTRY_VERIFY_WITH_TIMEOUT(!card->preview()->image().isNull() && card->preview()->isCurrent(), 15000);
                const QRect preview = card->preview()->geometry();
                QCOMPARE(preview.topLeft(), QPoint(13, 13));
                QCOMPARE(preview.width(), card->width() - 26);
                QVERIFY(std::abs(double(preview.width()) / preview.height() - ClockCatalogCard::previewAspect(id))
                        < 0.03);
                const QImage shown = card->preview()->image();
                QCOMPARE(shown.size(), preview.size() * card->devicePixelRatioF());
                ++checked;
            }
        }
        QSet<QString> grouped;
        for (const ClockGroup& group : ClockGrouping::groups())
            for (const FaceDescriptor& d : ClockGrouping::descriptors(group))
                grouped.insert(d.id);
        QVERIFY(checked >= grouped.size());
    }

    // What a card shows is its face as previewPicture draws it for the page's instant.
    void theCardShowsThePreviewPicture()
    {
        ClockCatalogSceneStorage storage;
        storage.searchText = QStringLiteral("Word + Weather");
        ClockCatalogView view(HorvexSettings(), {}, &storage);
        view.resize(900, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto* card = qobject_cast<ClockCatalogCard*>(view.grid(view.shownGroupIDs().value(0))->ensureItem(0));
        QVERIFY(card);
        QCOMPARE(card->descriptor().id, QStringLiteral("wordWeather"));
        // The page's clock turns each second; a picture is compared with the one for its instant.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const Date date = view.previewClock()->date();
                if (!card->preview()->isCurrent())
                    return false;
                const QImage shown = card->preview()->image();
                const QImage drawn = ClockCatalogCard::previewPicture(card->descriptor().id, view.settings(), ScreenData(),
                                                                      date, shown.size(), shown.devicePixelRatio());
                return view.previewClock()->date() == date && shown == drawn;
            }(),
            15000);
    }
};

QTEST_MAIN(tst_ClockCatalogCards)
#include "tst_ClockCatalogCards.moc"
