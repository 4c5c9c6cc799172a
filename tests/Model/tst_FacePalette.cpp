/*
 * Checks the palette table, palette lookup by id, and the small value types that faces use for
 * themes and variants. Lookups are driven by rows from the matching _data methods, while the other
 * tests compare fixed values directly. Expected results are written out as literals, so a change
 * to a stored colour, an id or the shared order has to be made here as well. The tests share no
 * mutable state and can run in any order.
 */
#include "Model/ClockFace.h"
#include "Model/FacePalette.h"

#include <QSet>
#include <QTest>

using namespace horvex;

// Test rows hold their values by meta type, so the optional used as a column type is declared
// here, at global scope as the macro requires.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestFacePalette : public QObject {
    Q_OBJECT
private slots:
    void builtInTable()
    {
        const QList<FacePalette>& all = FacePalette::builtIn();
        QCOMPARE(all.size(), 25);
        QSet<QString> ids;
        for (const FacePalette& p : all)
            ids.insert(p.id);
        // The set drops duplicates, so a size of 25 again means that no two palettes share an id.
        QCOMPARE(ids.size(), 25);
        // Spot checks of stored components (integer / 255) and opacities.
        QCOMPARE(FacePalette::bio().accent, Color(92 / 255.0, 217 / 255.0, 1.0));
        QCOMPARE(FacePalette::sodium().faint, Color(1.0, 200 / 255.0, 140 / 255.0, 0.16));
        QCOMPARE(FacePalette::paper().isLight, true);
        QCOMPARE(FacePalette::phosphorGreen().id, QStringLiteral("phosphor-green"));
        QCOMPARE(FacePalette::slateGlass().name, QStringLiteral("Slate Glass"));
        QCOMPARE(FacePalette::inverse().background, Color::white());
        QCOMPARE(FacePalette::ruby().faint.opacity, 0.18);
    }

    void sharedList()
    {
        QStringList ids;
        for (const FacePalette& p : FacePalette::all())
            ids << p.id;
        // The order matters as well as the content, since theme stepping walks this list. The
        // extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(ids, (QStringList{"bio", "mono", "sodium", "paper", "sky"}));
    }

    void byId_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("expected");
        QTest::newRow("shared palette") << "paper" << "paper";
        // Lookup by id alone searches only the shared list, so a built-in palette outside it falls
        // back to bio just like an unknown id.
        QTest::newRow("built-in but not shared") << "ember" << "bio";
        QTest::newRow("case matters") << "Paper" << "bio";
        QTest::newRow("unknown") << "nope" << "bio";
        QTest::newRow("empty") << "" << "bio";
        QTest::newRow("last shared") << "sky" << "sky";
    }
    void byId()
    {
        QFETCH(QString, id);
        QTEST(FacePalette::by(id).id, "expected");
    }

    void byIdWithCustom_data()
    {
        QTest::addColumn<std::optional<QString>>("id");
        QTest::addColumn<QList<FacePalette>>("custom");
        QTest::addColumn<QString>("expected");
        const QList<FacePalette> two{FacePalette::ember(), FacePalette::ruby()};
        // A non-empty custom list replaces the shared one completely: an id it lacks, even bio or
        // paper, gives its first entry, here ember.
        QTest::newRow("absent id, custom list") << std::optional<QString>() << two << "ember";
        QTest::newRow("matching custom") << std::optional<QString>("ruby") << two << "ruby";
        QTest::newRow("bio not in custom list") << std::optional<QString>("bio") << two << "ember";
        QTest::newRow("shared id not in custom list") << std::optional<QString>("paper") << two << "ember";
        QTest::newRow("absent id, no custom") << std::optional<QString>() << QList<FacePalette>() << "bio";
        QTest::newRow("shared id, no custom") << std::optional<QString>("sky") << QList<FacePalette>() << "sky";
        // With an empty custom list the lookup behaves like the one by id alone, so ruby, which is
        // not shared, gives bio.
        QTest::newRow("custom-only id, no custom") << std::optional<QString>("ruby") << QList<FacePalette>() << "bio";
    }
    void byIdWithCustom()
    {
        QFETCH(std::optional<QString>, id);
        QFETCH(QList<FacePalette>, custom);
        QTEST(FacePalette::by(id, custom).id, "expected");
    }

    void derivedColours()
    {
        const FacePalette& paper = FacePalette::paper();
        QCOMPARE(paper.dim(), paper.text.withOpacity(0.55));
        // Paper is a light palette, so the false expected for isLight below shows that the flag is
        // reset along with the colours, while id and name survive.
        const FacePalette safe = paper.vibrantSafe();
        QCOMPARE(safe.id, QStringLiteral("paper"));
        QCOMPARE(safe.name, QStringLiteral("Paper"));
        QCOMPARE(safe.isLight, false);
        QCOMPARE(safe.accent, Color::white());
        QCOMPARE(safe.text, Color::white());
        QCOMPARE(safe.background, Color::black());
        QCOMPARE(safe.faint, Color(1, 1, 1, 0.35));
    }

    void theme()
    {
        QCOMPARE(HorvexTheme::cyan(), Color::rgb255(92, 217, 255));
        QCOMPARE(HorvexTheme::amber(), Color::rgb255(245, 180, 65));
        QCOMPARE(HorvexTheme::background(), Color::rgb255(4, 9, 18));
        QCOMPARE(HorvexTheme::dimText(), Color(1, 1, 1, 0.5));
    }

    void descriptorThemeBehaviour()
    {
        // No behaviour is given, so it is derived from the palettes: two custom ones make it
        // custom, and the empty list in the next case makes it global.
        const FaceDescriptor custom("x", "X", "", {}, {}, {FacePalette::ember(), FacePalette::ruby()}, std::nullopt,
                                    FaceCadence::perSecond, WidgetTier::small);
        QCOMPARE(custom.themeBehavior, FaceThemeBehavior::custom);
        const FaceDescriptor global("y", "Y", "", {}, {}, {}, std::nullopt, FaceCadence::continuous,
                                    WidgetTier::medium);
        QCOMPARE(global.themeBehavior, FaceThemeBehavior::global);
        // A given behaviour is kept, even global with custom palettes.
        const FaceDescriptor kept("z", "Z", "", {}, {}, {FacePalette::ember()}, FaceThemeBehavior::global,
                                  FaceCadence::perSecond, WidgetTier::small);
        QCOMPARE(kept.themeBehavior, FaceThemeBehavior::global);
    }

    void variantEquality()
    {
        QCOMPARE((FaceVariant{"a", "A"}), (FaceVariant{"a", "A"}));
        QVERIFY(!(FaceVariant{"a", "A"} == FaceVariant{"a", "B"}));
        QCOMPARE(qHash(FaceVariant{"a", "A"}), qHash(FaceVariant{"a", "A"}));
        // Variants are equal only when both id and name match, so the repeated pair collapses and
        // the one with name B stays, leaving two entries.
        const QSet<FaceVariant> set{{"a", "A"}, {"a", "A"}, {"a", "B"}};
        QCOMPARE(set.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestFacePalette)
#include "tst_FacePalette.moc"
