/*
 * Holds a fixed table of compliments and picks one by calendar day, with no stored state or
 * randomness. An instant is first reduced to the start of its day in the caller's zone; index()
 * turns that day into a position in the table, and compliment() looks it up in the list all()
 * builds on first use. nextSelectionDate() uses the same day start, so the moment it names is the
 * moment the pick changes. Table order and size both feed the formula, so editing the rows changes
 * which day shows which text.
 */
#include "Catalogs/ComplimentCatalog.h"

#include <QDateTime>

#include <array>

namespace horvex::ComplimentCatalog {

namespace {

// The raw form of a record, kept to plain pointers so that the table can be a compile-time
// constant; all() turns it into Qt strings.
struct Row {
    const char* id;
    const char* text;
};

// Position matters: index() yields a place in this order, so a row moved or inserted changes the
// daily picks. The declared size must equal the number of rows. Too small does not compile, but
// too large compiles and leaves null entries at the end.
constexpr std::array<Row, 61> kRows{{
        {"6ab998147565cdd2", "You make people feel like they matter, even if they don't notice you're the one doing it."},
        {"d5c64078e4138e3a", "You listen in a way that makes people feel heard."},
        {"013b584961bf9f1e", "You make a room feel calmer just by being in it."},
        {"103962cf99ac78a4", "You remember the small things people tell you, and it shows."},
        {"d1cbb52029264762", "You give people room to be themselves."},
        {"7b8a7c71f993efa8", "You make asking for help feel safe."},
        {"60c109c37d242ce8", "Your patience gives people time to find their words."},
        {"546e35b98ea8bc37", "You notice when someone is left out and bring them in."},
        {"9c5ef49b8c862689", "You make ordinary days feel a little lighter for the people around you."},
        {"b2115edd72d8ad71", "You say thank you in a way people believe."},
        {"7f6fbc27e81fcc6f", "You make people feel welcome before they've said a word."},
        {"fbb6204b5b2c9f0a", "You treat people's worries as if they matter, because they do."},
        {"17c0e67841d8c747", "You make it easier for people to be honest."},
        {"cf83186c636656d2", "Your kindness doesn't ask for anything back."},
        {"11c3b8d4a2c917c5", "You make people feel less alone in hard moments."},
        {"4b2ed77b7b0bbfae", "You help people see what they're good at."},
        {"07b6607be8b6264a", "You make people laugh when they need it most."},
        {"1dfd464b2e18202f", "You show up for people, and they remember it."},
        {"dd3eea80f08168b5", "You give encouragement that people carry with them for days."},
        {"c081f14c0c9603f0", "You make people feel capable."},
        {"9b6e947a96bd18fe", "You let people finish their thoughts."},
        {"da351fac1d688909", "You make people feel like their ideas are worth saying out loud."},
        {"042980646ce63b06", "You make people feel safe being unsure."},
        {"c303b173c75564b8", "You don't make people feel like they're too much."},
        {"b6659d08086d0b86", "You make people feel seen without making them feel watched."},
        {"b66ad7daf32a1b31", "You're gentle with people on their bad days."},
        {"53f39ae30157d0a2", "You make people want to be kinder too."},
        {"fe7900acf0cea56d", "You share credit generously."},
        {"7d1ae9cb513a75c3", "You make people feel remembered."},
        {"2a1831569f99a4f8", "You make people feel like they belong."},
        {"274e8ec54c3bfa51", "You make people feel calm when things are loud."},
        {"1d2a42d57a96651b", "You give people the benefit of the doubt."},
        {"f49bd40d37e87432", "Your warmth makes people braver."},
        {"eb559fba94f1d651", "You make people feel their feelings are allowed."},
        {"93859b0002baaa44", "You make people feel like they're worth the time."},
        {"260ead24068f7b9a", "You make hard conversations feel possible."},
        {"e58d0a29aba16685", "You help people trust themselves a little more."},
        {"962051a6eab39dde", "You make people feel steady."},
        {"cab5daf00c1e47cf", "You make people feel understood without needing to explain everything."},
        {"39e1191e96b397c9", "You bring out the best in the people around you."},
        {"0fe70665c69b1eaf", "You make people feel lucky to know you."},
        {"bbcf440c182a3292", "You help people feel proud of small wins."},
        {"56bddc2fdb61e23c", "You make people feel cared for in quiet ways."},
        {"819574ad240295d0", "You don't fix people \u2014 you help them feel less broken."},
        {"f4048b663d8aea6b", "You make people feel at ease."},
        {"9c1d87b6de3f622c", "You make people feel respected, even when you disagree."},
        {"b7cee553977fe6d8", "You make people feel like the day went a little better."},
        {"a32585f27deb41d8", "You make people feel good about who they are."},
        {"179f7f1c3f2121f0", "You make kindness look easy, even when it isn't."},
        {"7414eaa7197f2780", "You make people feel like they can start again."},
        {"beacbfbc82837f01", "You make people feel valued for more than what they do."},
        {"95c63b77976a194b", "You make people feel hopeful."},
        {"9fe30cd8dd500326", "You make people feel comfortable being quiet."},
        {"c40cb437a5c98bf8", "You make people feel like their story matters."},
        {"5dcedb0d5d0bda83", "You leave people feeling a little more whole than before."},
        {"87f2389f48e35058", "You help people forgive themselves."},
        {"5ff19f8a40c72174", "You make people feel stronger than they thought they were."},
        {"3eea031b2b4ae5e4", "You give people your full attention, and they feel it."},
        {"2c61dd8afdee3078", "You make people feel like they're not a burden."},
        {"730c2990ab4c0bce", "You make the people around you feel at home."},
        {"d416c401f61d85a7", "You make people feel appreciated long after you've gone."},
}};

// The start of the calendar day holding the instant, in the zone; invalid when
// the calendar cannot place the instant.
QDateTime dayStart(Date date, const QTimeZone& zone)
{
    // An instant that is not finite has no calendar day, so it is turned away before the
    // conversion to QDateTime.
    if (!date.isFinite())
        return {};
    const QDateTime local = date.toQDateTime().toTimeZone(zone);
    if (!local.isValid())
        return {};
    // Asks the zone for the day's first moment, because midnight does not exist on days when the
    // clocks jump forward across it.
    return local.date().startOfDay(zone);
}

} // namespace

QString sourceName()
{
    return QStringLiteral("compliments.page");
}

const QUrl& sourceURL()
{
    // The function returns a reference, so the object has to outlive the call.
    static const QUrl url(QStringLiteral("https://compliments.page/"));
    return url;
}

QString sourceRepository()
{
    return QStringLiteral("open-praise / compliments.page");
}

QString sourceSnapshotPath()
{
    return QStringLiteral("html/compliments/compliments.json");
}

QString sourceLastUpdated()
{
    return QStringLiteral("2026-04-02T15:54:33.693298");
}

// The list is built once, on the first call, in table order, and stays unchanged for the rest of
// the run. References to its elements therefore stay valid until the program shuts down.
const QList<Compliment>& all()
{
    static const QList<Compliment> records = [] {
        QList<Compliment> list;
        // The identifiers are plain ASCII, but the text is read as UTF-8 because one row contains
        // an em dash. The remaining fields are the same for every record: no votes, one creation
        // date, and the same source, status and credit.
        for (const Row& row : kRows)
            list.append(Compliment{QString::fromLatin1(row.id), QString::fromUtf8(row.text), 0, 0,
                                   QStringLiteral("2026-04-02T00:00:00"), QStringLiteral("original"),
                                   QStringLiteral("approved"), QStringLiteral("Anonymous")});
        return list;
    }();
    return records;
}

// Maps the day number to a row with a fixed stride. Since 17 and 61 share no factor, 61
// consecutive days visit 61 different rows before the cycle repeats. 1 January 2001 is day 0 and
// gives 23, the next day gives 40, then 57, then 74 mod 61 = 13. A table size divisible by 17
// would break this and show only some rows.
int index(Date date, const QTimeZone& zone)
{
    const qint64 n = all().size();
    const QDateTime start = dayStart(date, zone);
    // A date the calendar cannot place keeps day 0 and so gets row 23, the same as 1 January 2001,
    // rather than an error.
    qint64 days = 0;
    if (start.isValid()) {
        // Days counted on the calendar from 1 January 2001 (negative before it).
        const QDate epoch(2001, 1, 1);
        days = epoch.daysTo(start.date());
    }
    // The remainder of a negative number is negative in C++, so 61 is added and the remainder
    // taken again. 31 December 2000 is day -1, which becomes 60, and 17 * 60 + 23 = 1043 leaves 6.
    const qint64 i = ((days % n) + n) % n;
    return int((17 * i + 23) % n);
}

// Needs no range check, as index() returns a value from 0 to one below the list's size. The
// reference points into the shared list, not to a temporary.
const Compliment& compliment(Date date, const QTimeZone& zone)
{
    return all()[index(date, zone)];
}

// The result lies after the given instant even when that instant is itself the start of a day:
// midnight on the 5th gives the start of the 6th.
Date nextSelectionDate(Date after, const QTimeZone& zone)
{
    const QDateTime start = dayStart(after, zone);
    // With no calendar day to start from, a plain 24 hours is added so that the caller still gets
    // a later time for a finite date.
    if (!start.isValid())
        return after.addingTimeInterval(86400);
    // The day is advanced on the calendar and not by 86400 seconds, since days differ in length.
    // In New York, 8 March 2026 lasts 23 hours, and a fixed step would land at 1:00 on the 9th.
    const QDateTime next = start.date().addDays(1).startOfDay(zone);
    if (!next.isValid())
        return Date::fromQDateTime(start).addingTimeInterval(86400);
    return Date::fromQDateTime(next);
}

} // namespace horvex::ComplimentCatalog
