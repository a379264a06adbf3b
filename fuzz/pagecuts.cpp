// A look-up's result page text cut and read as each look-up does.
#include "fuzz/fuzzing.h"
#include "lookup/pagecuts.h"

namespace lk = mosvel::lookup;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Each reader gets both the part its cut returns and the whole page, so text no cut would let
    // through still reaches the row readers.
    const QString page = QString::fromUtf8(mosvel::fuzz::Bytes(data, size));
    const QString root = QStringLiteral("http://127.0.0.1");
    const QString trainPage = root + QStringLiteral("/train/");
    lk::CleanTrainInput(page);
    lk::StationRows(lk::CutStationPage(page), root);
    lk::StationRows(page, root);
    lk::TrainNumberRows(lk::CutTrainNumberPage(page), trainPage);
    lk::TrainNumberRows(page, trainPage);
    lk::RouteRows(lk::CutRoutePage(page), trainPage);
    lk::RouteRows(page, trainPage);
    lk::ParseTrainDetails(lk::CutTrainDetailsPage(page));
    lk::ParseTrainDetails(page);
    // The empty marker is included alongside the two named ones.
    for (const QString &marker : {QStringLiteral("违章"), QStringLiteral("<TABLE"), QString()}) {
        const QString table = lk::CutVehicleTable(page, marker);
        lk::ViolationRows(table);
        lk::PlateRows(table);
    }
    lk::ViolationRows(page);
    lk::PlateRows(page);
    lk::TimetableRows(page);
    lk::FareRows(page);
    lk::CurrencyCode(page);
    lk::CurrencyResult(page);
    QString pinyin, wubi;
    lk::InputCodes(page, &pinyin, &wubi);
    // Trimmed first, the way typed input reaches it.
    lk::IsEnglishText(page.trimmed());
    lk::EnglishResult(page);
    return 0;
}
