/*
 * Turns a list of stays into the texts and totals printed by the history exports. Each cell leaves
 * here as finished text, so a caller wanting a numeric cell takes the value from the stay itself.
 * The figures come from one pass over the list.
 */
#include "export/history_report.h"

#include <algorithm>

#include "core/text_format.h"

namespace tambelio {

const HistoryCells& historyColumnTitles() {
    static const HistoryCells titles{
        QStringLiteral("Ticket"),  QStringLiteral("Véhicule"), QStringLiteral("Plaque"),
        QStringLiteral("Entrée"),  QStringLiteral("Sortie"),   QStringLiteral("Durée"),
        QStringLiteral("Casques"), QStringLiteral("Montant"),  QStringLiteral("Gardien")};
    return titles;
}

HistoryCells historyRow(const ParkingSession& stay, const LocalDateTime& now) {
    // Cell order follows historyColumnTitles and is a contract: the workbook picks helmets and
    // amount by index, 6 and 7.
    return {stay.ticketNumber,
            label(stay.vehicleType),
            stay.hasPlate() ? stay.licensePlate : QStringLiteral("-"),
            formatDateTime(stay.enteredAt),
            stay.exitedAt ? formatDateTime(*stay.exitedAt) : QStringLiteral("Au parking"),
            formatDurationInHours(stay.stayAt(now)),
            QString::number(stay.helmetCount),
            QString::number(stay.amount()),
            stay.enteredBy.value_or(QString())};
}

QString historyPeriod(const HistoryFilter& filter) {
    const QString first = formatDate(filter.from);
    const QString last = formatDate(filter.to);
    return first == last ? first : first + QStringLiteral(" au ") + last;
}

HistoryFigures historyFigures(const std::vector<ParkingSession>& stays) {
    HistoryFigures figures;
    for (const ParkingSession& stay : stays) {
        const Money amount = stay.amount();
        ++figures.count;
        figures.revenue = saturatingAdd(figures.revenue, amount);
        if (stay.isInside()) {
            ++figures.inside;
        }
        // A linear search keeps the types in order of first appearance: stays of types A, B, A
        // give A with 2, then B with 1.
        auto type =
            std::find_if(figures.byType.begin(), figures.byType.end(),
                         [&stay](const TypeFigures& t) { return t.type == stay.vehicleType; });
        if (type == figures.byType.end()) {
            figures.byType.push_back({stay.vehicleType, 0, 0});
            // push_back may reallocate and invalidate `type`, so it is taken again.
            type = figures.byType.end() - 1;
        }
        ++type->count;
        type->total = saturatingAdd(type->total, amount);
    }
    return figures;
}

}  // namespace tambelio
