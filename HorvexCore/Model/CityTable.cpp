/*
 * Holds the built-in cities and finds them by name as the user types. A search folds the typed
 * text and every city name into the same comparable form, so spelling variants in case or accents
 * meet, and then ranks names that begin with the query ahead of names that merely contain it. An
 * empty query skips the matching and returns the head of the table. The table is the only shared
 * state; it is built once and never changed, so the functions can be called in any order.
 */
#include "Model/CityTable.h"

#include <QtGlobal>

namespace horvex {

// Returns a reference to a function-local static: the list is built on the first call, with
// initialisation guarded by the language against concurrent first calls, and it lives until the
// program exits. Callers may keep the reference and need not copy the list.
const QList<City>& CityTable::all()
{
    // Order matters here, since search keeps it within each group of matches and cuts the result
    // at the limit, so moving a row changes what a short list shows. Latitude comes before
    // longitude, in degrees, with south and west negative: Sydney is -33.8688, 151.2093 and New
    // York 40.7128, -74.006. Name and country together form City::id(), so a new row must not
    // repeat an existing pair. Names are stored without accents, as in "Sao Paulo", and appear
    // that way wherever City::name is shown.
    static const QList<City> cities{
        {QStringLiteral("New York"), QStringLiteral("United States"), 40.7128, -74.006},
        {QStringLiteral("Los Angeles"), QStringLiteral("United States"), 34.0522, -118.2437},
        {QStringLiteral("Chicago"), QStringLiteral("United States"), 41.8781, -87.6298},
        {QStringLiteral("Houston"), QStringLiteral("United States"), 29.7604, -95.3698},
        {QStringLiteral("Phoenix"), QStringLiteral("United States"), 33.4484, -112.074},
        {QStringLiteral("San Francisco"), QStringLiteral("United States"), 37.7749, -122.4194},
        {QStringLiteral("Seattle"), QStringLiteral("United States"), 47.6062, -122.3321},
        {QStringLiteral("Boston"), QStringLiteral("United States"), 42.3601, -71.0589},
        {QStringLiteral("Miami"), QStringLiteral("United States"), 25.7617, -80.1918},
        {QStringLiteral("Denver"), QStringLiteral("United States"), 39.7392, -104.9903},
        {QStringLiteral("Washington"), QStringLiteral("United States"), 38.9072, -77.0369},
        {QStringLiteral("Atlanta"), QStringLiteral("United States"), 33.749, -84.388},
        {QStringLiteral("Dallas"), QStringLiteral("United States"), 32.7767, -96.797},
        {QStringLiteral("New Orleans"), QStringLiteral("United States"), 29.9511, -90.0715},
        {QStringLiteral("San Diego"), QStringLiteral("United States"), 32.7157, -117.1611},
        {QStringLiteral("Portland"), QStringLiteral("United States"), 45.5152, -122.6784},
        {QStringLiteral("Honolulu"), QStringLiteral("United States"), 21.3069, -157.8583},
        {QStringLiteral("Anchorage"), QStringLiteral("United States"), 61.2181, -149.9003},
        {QStringLiteral("Toronto"), QStringLiteral("Canada"), 43.6532, -79.3832},
        {QStringLiteral("Vancouver"), QStringLiteral("Canada"), 49.2827, -123.1207},
        {QStringLiteral("Montreal"), QStringLiteral("Canada"), 45.5017, -73.5673},
        {QStringLiteral("Mexico City"), QStringLiteral("Mexico"), 19.4326, -99.1332},
        {QStringLiteral("Guadalajara"), QStringLiteral("Mexico"), 20.6597, -103.3496},
        {QStringLiteral("Havana"), QStringLiteral("Cuba"), 23.1136, -82.3666},
        {QStringLiteral("Bogota"), QStringLiteral("Colombia"), 4.711, -74.0721},
        {QStringLiteral("Lima"), QStringLiteral("Peru"), -12.0464, -77.0428},
        {QStringLiteral("Santiago"), QStringLiteral("Chile"), -33.4489, -70.6693},
        {QStringLiteral("Buenos Aires"), QStringLiteral("Argentina"), -34.6037, -58.3816},
        {QStringLiteral("Sao Paulo"), QStringLiteral("Brazil"), -23.5505, -46.6333},
        {QStringLiteral("Rio de Janeiro"), QStringLiteral("Brazil"), -22.9068, -43.1729},
        {QStringLiteral("Brasilia"), QStringLiteral("Brazil"), -15.7939, -47.8828},
        {QStringLiteral("Caracas"), QStringLiteral("Venezuela"), 10.4806, -66.9036},
        {QStringLiteral("Quito"), QStringLiteral("Ecuador"), -0.1807, -78.4678},
        {QStringLiteral("London"), QStringLiteral("United Kingdom"), 51.5074, -0.1278},
        {QStringLiteral("Manchester"), QStringLiteral("United Kingdom"), 53.4808, -2.2426},
        {QStringLiteral("Edinburgh"), QStringLiteral("United Kingdom"), 55.9533, -3.1883},
        {QStringLiteral("Dublin"), QStringLiteral("Ireland"), 53.3498, -6.2603},
        {QStringLiteral("Paris"), QStringLiteral("France"), 48.8566, 2.3522},
        {QStringLiteral("Marseille"), QStringLiteral("France"), 43.2965, 5.3698},
        {QStringLiteral("Madrid"), QStringLiteral("Spain"), 40.4168, -3.7038},
        {QStringLiteral("Barcelona"), QStringLiteral("Spain"), 41.3851, 2.1734},
        {QStringLiteral("Lisbon"), QStringLiteral("Portugal"), 38.7223, -9.1393},
        {QStringLiteral("Berlin"), QStringLiteral("Germany"), 52.52, 13.405},
        {QStringLiteral("Munich"), QStringLiteral("Germany"), 48.1351, 11.582},
        {QStringLiteral("Frankfurt"), QStringLiteral("Germany"), 50.1109, 8.6821},
        {QStringLiteral("Amsterdam"), QStringLiteral("Netherlands"), 52.3676, 4.9041},
        {QStringLiteral("Brussels"), QStringLiteral("Belgium"), 50.8503, 4.3517},
        {QStringLiteral("Zurich"), QStringLiteral("Switzerland"), 47.3769, 8.5417},
        {QStringLiteral("Geneva"), QStringLiteral("Switzerland"), 46.2044, 6.1432},
        {QStringLiteral("Vienna"), QStringLiteral("Austria"), 48.2082, 16.3738},
        {QStringLiteral("Rome"), QStringLiteral("Italy"), 41.9028, 12.4964},
        {QStringLiteral("Milan"), QStringLiteral("Italy"), 45.4642, 9.19},
        {QStringLiteral("Venice"), QStringLiteral("Italy"), 45.4408, 12.3155},
        {QStringLiteral("Athens"), QStringLiteral("Greece"), 37.9838, 23.7275},
        {QStringLiteral("Copenhagen"), QStringLiteral("Denmark"), 55.6761, 12.5683},
        {QStringLiteral("Oslo"), QStringLiteral("Norway"), 59.9139, 10.7522},
        {QStringLiteral("Stockholm"), QStringLiteral("Sweden"), 59.3293, 18.0686},
        {QStringLiteral("Helsinki"), QStringLiteral("Finland"), 60.1699, 24.9384},
        {QStringLiteral("Reykjavik"), QStringLiteral("Iceland"), 64.1466, -21.9426},
        {QStringLiteral("Warsaw"), QStringLiteral("Poland"), 52.2297, 21.0122},
        {QStringLiteral("Prague"), QStringLiteral("Czechia"), 50.0755, 14.4378},
        {QStringLiteral("Budapest"), QStringLiteral("Hungary"), 47.4979, 19.0402},
        {QStringLiteral("Bucharest"), QStringLiteral("Romania"), 44.4268, 26.1025},
        {QStringLiteral("Kyiv"), QStringLiteral("Ukraine"), 50.4501, 30.5234},
        {QStringLiteral("Moscow"), QStringLiteral("Russia"), 55.7558, 37.6173},
        {QStringLiteral("Saint Petersburg"), QStringLiteral("Russia"), 59.9311, 30.3609},
        {QStringLiteral("Istanbul"), QStringLiteral("Turkey"), 41.0082, 28.9784},
        {QStringLiteral("Ankara"), QStringLiteral("Turkey"), 39.9334, 32.8597},
        {QStringLiteral("Tel Aviv"), QStringLiteral("Israel"), 32.0853, 34.7818},
        {QStringLiteral("Jerusalem"), QStringLiteral("Israel"), 31.7683, 35.2137},
        {QStringLiteral("Cairo"), QStringLiteral("Egypt"), 30.0444, 31.2357},
        {QStringLiteral("Dubai"), QStringLiteral("United Arab Emirates"), 25.2048, 55.2708},
        {QStringLiteral("Abu Dhabi"), QStringLiteral("United Arab Emirates"), 24.4539, 54.3773},
        {QStringLiteral("Riyadh"), QStringLiteral("Saudi Arabia"), 24.7136, 46.6753},
        {QStringLiteral("Doha"), QStringLiteral("Qatar"), 25.2854, 51.531},
        {QStringLiteral("Tehran"), QStringLiteral("Iran"), 35.6892, 51.389},
        {QStringLiteral("Baghdad"), QStringLiteral("Iraq"), 33.3152, 44.3661},
        {QStringLiteral("Nairobi"), QStringLiteral("Kenya"), -1.2921, 36.8219},
        {QStringLiteral("Lagos"), QStringLiteral("Nigeria"), 6.5244, 3.3792},
        {QStringLiteral("Cape Town"), QStringLiteral("South Africa"), -33.9249, 18.4241},
        {QStringLiteral("Johannesburg"), QStringLiteral("South Africa"), -26.2041, 28.0473},
        {QStringLiteral("Casablanca"), QStringLiteral("Morocco"), 33.5731, -7.5898},
        {QStringLiteral("Accra"), QStringLiteral("Ghana"), 5.6037, -0.187},
        {QStringLiteral("Addis Ababa"), QStringLiteral("Ethiopia"), 9.032, 38.7469},
        {QStringLiteral("Delhi"), QStringLiteral("India"), 28.6139, 77.209},
        {QStringLiteral("Mumbai"), QStringLiteral("India"), 19.076, 72.8777},
        {QStringLiteral("Bengaluru"), QStringLiteral("India"), 12.9716, 77.5946},
        {QStringLiteral("Kolkata"), QStringLiteral("India"), 22.5726, 88.3639},
        {QStringLiteral("Chennai"), QStringLiteral("India"), 13.0827, 80.2707},
        {QStringLiteral("Karachi"), QStringLiteral("Pakistan"), 24.8607, 67.0011},
        {QStringLiteral("Lahore"), QStringLiteral("Pakistan"), 31.5204, 74.3587},
        {QStringLiteral("Dhaka"), QStringLiteral("Bangladesh"), 23.8103, 90.4125},
        {QStringLiteral("Colombo"), QStringLiteral("Sri Lanka"), 6.9271, 79.8612},
        {QStringLiteral("Kathmandu"), QStringLiteral("Nepal"), 27.7172, 85.324},
        {QStringLiteral("Bangkok"), QStringLiteral("Thailand"), 13.7563, 100.5018},
        {QStringLiteral("Hanoi"), QStringLiteral("Vietnam"), 21.0278, 105.8342},
        {QStringLiteral("Ho Chi Minh City"), QStringLiteral("Vietnam"), 10.8231, 106.6297},
        {QStringLiteral("Singapore"), QStringLiteral("Singapore"), 1.3521, 103.8198},
        {QStringLiteral("Kuala Lumpur"), QStringLiteral("Malaysia"), 3.139, 101.6869},
        {QStringLiteral("Jakarta"), QStringLiteral("Indonesia"), -6.2088, 106.8456},
        {QStringLiteral("Manila"), QStringLiteral("Philippines"), 14.5995, 120.9842},
        {QStringLiteral("Hong Kong"), QStringLiteral("China"), 22.3193, 114.1694},
        {QStringLiteral("Shanghai"), QStringLiteral("China"), 31.2304, 121.4737},
        {QStringLiteral("Beijing"), QStringLiteral("China"), 39.9042, 116.4074},
        {QStringLiteral("Shenzhen"), QStringLiteral("China"), 22.5431, 114.0579},
        {QStringLiteral("Guangzhou"), QStringLiteral("China"), 23.1291, 113.2644},
        {QStringLiteral("Taipei"), QStringLiteral("Taiwan"), 25.033, 121.5654},
        {QStringLiteral("Seoul"), QStringLiteral("South Korea"), 37.5665, 126.978},
        {QStringLiteral("Busan"), QStringLiteral("South Korea"), 35.1796, 129.0756},
        {QStringLiteral("Tokyo"), QStringLiteral("Japan"), 35.6762, 139.6503},
        {QStringLiteral("Osaka"), QStringLiteral("Japan"), 34.6937, 135.5023},
        {QStringLiteral("Kyoto"), QStringLiteral("Japan"), 35.0116, 135.7681},
        {QStringLiteral("Sapporo"), QStringLiteral("Japan"), 43.0618, 141.3545},
        {QStringLiteral("Sydney"), QStringLiteral("Australia"), -33.8688, 151.2093},
        {QStringLiteral("Melbourne"), QStringLiteral("Australia"), -37.8136, 144.9631},
        {QStringLiteral("Brisbane"), QStringLiteral("Australia"), -27.4698, 153.0251},
        {QStringLiteral("Perth"), QStringLiteral("Australia"), -31.9505, 115.8605},
        {QStringLiteral("Auckland"), QStringLiteral("New Zealand"), -36.8485, 174.7633},
        {QStringLiteral("Wellington"), QStringLiteral("New Zealand"), -41.2865, 174.7762},
    };
    return cities;
}

// Both sides of a comparison must pass through this function; a raw name set against a folded
// query would miss on its capitals alone. Letters that Unicode does not decompose, such as "ø" or
// the dotless "ı", are not reduced to a base letter and stay distinct from "o" and "i".
QString CityTable::normalizedForSearch(const QString& text)
{
    // Decompose, drop the combining marks, then fold case: "SÃO" and "sao" meet.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    // Built up separately because the marks are removed one by one. The result of this step is at
    // most as long as the decomposed text, so reserving that size once avoids regrowing during the
    // loop.
    QString folded;
    folded.reserve(decomposed.size());
    // Walks UTF-16 units, not whole characters. Halves of a surrogate pair have a category of
    // their own, not a mark category, so characters beyond the basic plane pass through intact.
    for (const QChar c : decomposed) {
        const auto category = c.category();
        // After decomposition "ã" is "a" followed by U+0303, a non-spacing mark, and only the "a"
        // survives. Without the earlier decomposition the precomposed letter would count as a
        // letter and keep its accent.
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
            || category == QChar::Mark_Enclosing)
            continue;
        folded.append(c);
    }
    // Case folding, unlike lower-casing, is meant for comparison and does not depend on the
    // locale, so "I" becomes "i" under a Turkish locale too. "İstanbul" has already lost its dot
    // above as a mark and ends up as "istanbul".
    folded = folded.toCaseFolded();
    // Only blanks are trimmed, not line breaks.
    qsizetype first = 0;
    // One past the last character to keep, so first and last describe a half-open range. For " Rio
    // " the size is 5, first moves to 1 and last to 4, and the result is the 3 characters "rio".
    qsizetype last = folded.size();
    const auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    // The bound check comes before at(), which must not be given an index outside the string. Text
    // made of blanks alone stops with first equal to last, the second loop then does nothing, and
    // the result is empty.
    while (first < last && isBlank(folded.at(first)))
        ++first;
    while (last > first && isBlank(folded.at(last - 1)))
        --last;
    // Blanks inside the text are kept as typed: "rio de" finds Rio de Janeiro, while "new  york"
    // with two spaces does not match the single space in the table.
    return folded.mid(first, last - first);
}

// Makes one linear pass over the table and folds each name afresh, which suits a table of this
// size. Only the city name is compared, so "japan" finds nothing although several rows have that
// country. The result is a list of its own that the caller may change without touching the table.
QList<City> CityTable::search(const QString& prefix, int limit)
{
    // Stops the program instead of letting the value through, because QList::mid reads a length of
    // -1 as "everything to the end" and would silently return an unlimited list. Zero is allowed
    // and gives an empty list.
    if (limit < 0)
        qFatal("CityTable::search: negative limit %d", limit);
    const QString query = normalizedForSearch(prefix);
    const QList<City>& cities = all();
    // Tested after folding, so a query of spaces or tabs counts as empty too. Every name starts
    // with an empty string, so the loop below would give the same cities; returning here spares
    // folding all the names. A limit beyond the table size yields the whole table.
    if (query.isEmpty())
        return cities.mid(0, limit);

    // Two lists are needed because table order alone would mix the ranks. For "man" the loop meets
    // Manchester, Kathmandu and Manila in that order; the result must be Manchester, Manila,
    // Kathmandu.
    QList<City> prefixMatches;
    QList<City> innerMatches;
    for (const City& city : cities) {
        const QString name = normalizedForSearch(city.name);
        // The prefix test comes first and the other is its else branch, so a city lands in one
        // list at most and cannot appear twice, even when the query occurs both at the start and
        // later in its name.
        if (name.startsWith(query))
            prefixMatches.append(city);
        else if (name.contains(query))
            innerMatches.append(city);
    }
    // The limit is applied only after joining, so inner matches fill just the places that prefix
    // matches leave. For "san" the joined list is San Francisco, San Diego, Santiago, Busan; a
    // limit of 3 drops Busan, and a limit of 10 returns all four.
    prefixMatches.append(innerMatches);
    return prefixMatches.mid(0, limit);
}

} // namespace horvex
