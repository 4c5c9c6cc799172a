/*
 * Turns environment variables and command line arguments into one LaunchSwitches value. read()
 * depends only on what it is passed and hands its warning back as text, while current() feeds it
 * the process's own input, prints the warning and keeps the result.
 */
#include "ControlCenter/LaunchSwitches.h"

#include <QCoreApplication>
#include <cstdio>

namespace horvex {

const QStringList& LaunchSwitches::switchNames()
{
    // Serves only the search for present names; read() parses each switch by its own literal, so a
    // new switch needs an entry here and a branch there.
    static const QStringList names = {
        QStringLiteral("UITEST_RESET"),     QStringLiteral("UITEST_FACE"),      QStringLiteral("UITEST_OPEN"),
        QStringLiteral("UITEST_SKIP_TOUR"), QStringLiteral("UITEST_DASHBOARD"), QStringLiteral("UITEST_ROUTE"),
        QStringLiteral("MAC_STORE_ASSETS_MODE"), QStringLiteral("UITEST_PLAIN_PIXELS"),
    };
    return names;
}

LaunchSwitches LaunchSwitches::read(const QProcessEnvironment& environment, const QStringList& arguments,
                                    QString* ignoredWarning)
{
    LaunchSwitches s;
    QStringList present;
    // Presence ignores the value: UITEST_OPEN=0 is still named in the warning.
    for (const auto& name : switchNames())
        if (environment.contains(name) || arguments.contains(name))
            present << name;
    // Only the exact value "1" in the environment opens the gate; "true" or an argument does not.
    if (environment.value(gateVariable()) != QLatin1String("1")) {
        if (ignoredWarning && !present.isEmpty())
            *ignoredWarning = QStringLiteral("Rarirad Erud: ignoring test launch switches (%1); set %2=1 to use them")
                                  .arg(present.join(QStringLiteral(", ")), gateVariable());
        return s;
    }
    s.enabled = true;
    s.reset = arguments.contains(QStringLiteral("UITEST_RESET")) ||
              environment.value(QStringLiteral("UITEST_RESET")) == QLatin1String("1");
    // Set but empty gives an empty string, which stays distinct from nullopt for unset.
    if (environment.contains(QStringLiteral("UITEST_FACE")))
        s.face = environment.value(QStringLiteral("UITEST_FACE"));
    if (environment.value(QStringLiteral("UITEST_OPEN")) == QLatin1String("1")) {
        s.open = true;
        s.tour = false;
    } else if (environment.value(QStringLiteral("UITEST_SKIP_TOUR")) == QLatin1String("1")) {
        s.tour = false;
    }
    if (environment.contains(QStringLiteral("UITEST_DASHBOARD")))
        s.dashboard = environment.value(QStringLiteral("UITEST_DASHBOARD"));
    if (environment.contains(QStringLiteral("UITEST_ROUTE")))
        s.route = fromRawValueControlCenterRoute(environment.value(QStringLiteral("UITEST_ROUTE")));
    s.singlePage = environment.value(QStringLiteral("MAC_STORE_ASSETS_MODE")) == QLatin1String("1");
    s.plainPixels = environment.value(QStringLiteral("UITEST_PLAIN_PIXELS")) == QLatin1String("1");
    return s;
}

const LaunchSwitches& LaunchSwitches::current()
{
    // The first call fixes the result, so one made before the application object exists leaves the
    // arguments empty for good, and a UITEST_RESET argument goes unseen.
    static const LaunchSwitches switches = [] {
        QString warning;
        const QStringList arguments =
            QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList();
        LaunchSwitches s = read(QProcessEnvironment::systemEnvironment(), arguments, &warning);
        if (!warning.isEmpty())
            std::fprintf(stderr, "%s\n", qPrintable(warning));
        return s;
    }();
    return switches;
}

} // namespace horvex
