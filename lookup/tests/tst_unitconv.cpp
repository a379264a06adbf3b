// Unit conversion: every factor against the published definition of its
// unit, and the boxes' behaviour when one is typed into.
#include "lookup/unitconv.h"

#include "common/numbertext.h"

#include <QtTest>

#include <cmath>

using namespace mosvel::lookup;

namespace {

// SI values of the units (exact by definition where the definition is exact).
constexpr double kInch = 0.0254, kFoot = 0.3048, kYard = 0.9144, kMile = 1609.344;
// A US liquid gallon is 231 cubic inches and an imperial gallon 4.54609 litres, both given here in
// cubic metres.
constexpr double kUsGallon = 3.785411784e-3, kUkGallon = 4.54609e-3;
constexpr double kUsDryGallon = 4.40488377086e-3; // 268.8025 cubic inches
// A troy ounce is 480 grains: 480 × 64.79891 mg = 31.1034768 g.
constexpr double kPound = 0.45359237, kGrain = 64.79891e-6, kTroyOunce = 31.1034768e-3;
constexpr double kGravity = 9.80665; // kgf = 9.80665 N
// A psi is a pound-force on a square inch: 0.45359237 × 9.80665 / 0.0254² ≈ 6894.757 Pa.
constexpr double kMmHg = 133.322387415, kPsi = 6894.757293168, kAtm = 101325, kInHg = 3386.388640341;
constexpr double kBtu = 1055.05585262, kCalorie = 4.1868;
// A foot-pound is 0.3048 × 0.45359237 × 9.80665 J; the horsepower is 550 foot-pounds per second,
// and the metric one 75 × 9.80665 = 735.49875 W.
constexpr double kFootPound = 1.3558179483314004, kHorsepower = 745.69987158227022, kMetricHp = 735.49875;

} // namespace

class TstUnitConv : public QObject {
    Q_OBJECT
private slots:
    void factors_data();
    void factors();
    void everyBoxHasAFactorRow();
    void boxes_data();
    void boxes();
    void temperature_data();
    void temperature();
};

void TstUnitConv::factors_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("box");
    // How many of the unit make one base unit, from the unit's definition.
    QTest::addColumn<double>("published");
    // Every factor within a millionth of its unit's definition.
    const double fine = 1e-6;
    // Rows are named group(box), such as UL(7); factors applies a fixed relative tolerance of one
    // millionth.
    auto row = [](const char *g, int box, double v, double) {
        QTest::addRow("%s(%d)", g, box) << QString::fromLatin1(g) << box << v;
    };
    // Length per kilometre.
    const double km = 1000;
    // Each length value is 1000 divided by the unit in metres: box 3 is a 500 m unit, giving 2,
    // and box 7 gives 1000 / 1609.344 ≈ 0.6213711922.
    row("UL", 1, 1e4, fine); row("UL", 2, 1e6, fine); row("UL", 3, km / 500, fine);
    row("UL", 4, km * 3, fine); row("UL", 5, km * 300, fine); row("UL", 6, km / 1852, fine);
    row("UL", 7, km / kMile, fine); row("UL", 8, km / kYard, fine); row("UL", 9, km / kInch, fine);
    row("UL", 10, 1e3, fine); row("UL", 11, 1e5, fine); row("UL", 12, 1e9, fine); row("UL", 13, km * 0.3, fine);
    // Boxes 16 and 17 are units of 6 and 660 feet.
    row("UL", 14, km * 30, fine); row("UL", 15, km * 3000, fine); row("UL", 16, km / (6 * kFoot), fine);
    row("UL", 17, km / (660 * kFoot), fine); row("UL", 18, km / kFoot, fine);
    // Area per square kilometre.
    const double km2 = 1e6;
    // Box 1 is a unit of 10000/15 m², so a square kilometre holds 1500 of it; box 4 is 4840 square
    // yards.
    row("UA", 1, km2 / (10000.0 / 15), fine); row("UA", 2, 1e8, fine); row("UA", 3, 1e12, fine);
    row("UA", 4, km2 / (4840 * kYard * kYard), fine); row("UA", 5, km2 / (kYard * kYard), fine);
    row("UA", 6, km2 / (kInch * kInch), fine); row("UA", 7, 100, fine); row("UA", 8, km2, fine);
    row("UA", 9, 1e10, fine); row("UA", 10, km2 / (kMile * kMile), fine);
    row("UA", 11, km2 / (16.5 * kFoot * 16.5 * kFoot), fine); row("UA", 12, km2 / (kFoot * kFoot), fine);
    // Volume per cubic metre.
    const double usFlOz = kUsGallon / 128, ukFlOz = kUkGallon / 160;
    row("UV", 1, 100, fine); row("UV", 2, 1e4, fine); row("UV", 3, 1e6, fine); row("UV", 4, 10, fine);
    row("UV", 5, 1e3, fine); row("UV", 6, 1e5, fine); row("UV", 7, 1e9, fine);
    row("UV", 8, 1 / (36 * kUkGallon), fine); row("UV", 9, 1 / kUkGallon, fine); row("UV", 10, 1 / ukFlOz, fine);
    // Boxes 11 to 14 come from the dry gallon of 268.8025 cubic inches, not the liquid one.
    row("UV", 11, 1 / (8 * kUsDryGallon), fine); row("UV", 12, 4 / kUsDryGallon, fine);
    row("UV", 13, 8 / kUsDryGallon, fine); row("UV", 14, 1 / (2 * kUsDryGallon), fine);
    row("UV", 15, 1 / (7056 * kInch * kInch * kInch), fine); row("UV", 16, 8 / kUkGallon, fine);
    row("UV", 17, 1 / (8 * kUkGallon), fine); row("UV", 18, 1 / (usFlOz / 2), fine);
    row("UV", 19, 1 / (usFlOz * 8), fine); row("UV", 20, 1 / (usFlOz / 6), fine); row("UV", 21, 1 / 5e-6, fine);
    row("UV", 22, 1 / 15e-6, fine); row("UV", 23, 1 / (usFlOz / 480), fine); row("UV", 24, 1 / usFlOz, fine);
    row("UV", 25, 8 / kUsGallon, fine); row("UV", 26, 1 / kUsGallon, fine); row("UV", 27, 1 / (usFlOz / 8), fine);
    row("UV", 28, 32 / kUsGallon, fine); row("UV", 29, 4 / kUsGallon, fine); row("UV", 30, 1 / (42 * kUsGallon), fine);
    row("UV", 31, 1 / (kYard * kYard * kYard), fine); row("UV", 32, 1 / (kFoot * kFoot * kFoot), fine);
    row("UV", 33, 1 / (43560 * kFoot * kFoot * kFoot), fine); row("UV", 34, 1 / (kInch * kInch * kInch), fine);
    // Power per watt.
    row("UP", 1, 1 / kHorsepower, fine); row("UP", 2, 1 / kGravity, fine); row("UP", 3, 1 / kBtu, fine);
    row("UP", 4, 1, fine); row("UP", 5, 1e-3, fine); row("UP", 6, 1 / kMetricHp, fine);
    row("UP", 7, 1 / (1000 * kCalorie), fine); row("UP", 8, 1 / kFootPound, fine); row("UP", 9, 1, fine);
    // Work per kilogram-metre (one kilogram-force through one metre).
    row("UH", 1, kGravity / (kMetricHp * 3600), fine); row("UH", 2, kGravity / 3.6e6, fine);
    row("UH", 3, kGravity / kBtu, fine); row("UH", 4, kGravity, fine);
    row("UH", 5, kGravity / (kHorsepower * 3600), fine); row("UH", 6, kGravity / (1000 * kCalorie), fine);
    row("UH", 7, kGravity / kFootPound, fine);
    // Weight per tonne.
    const double t = 1000;
    // Box 4 is a 0.5 kg unit, so a tonne holds 2000; boxes 12 and 14 are tons of 2240 and 2000
    // pounds.
    row("UW", 1, 1e6, fine); row("UW", 2, 1e3, fine); row("UW", 3, 1e9, fine); row("UW", 4, t / 0.5, fine);
    row("UW", 5, t / 0.05, fine); row("UW", 6, t / 50, fine); row("UW", 7, t / 0.005, fine);
    row("UW", 8, t / kGrain, fine); row("UW", 9, t / kTroyOunce, fine); row("UW", 10, t / (kTroyOunce / 20), fine);
    row("UW", 11, t / (kTroyOunce * 12), fine); row("UW", 12, t / (2240 * kPound), fine);
    row("UW", 13, t / (112 * kPound), fine); row("UW", 14, t / (2000 * kPound), fine);
    row("UW", 15, t / (100 * kPound), fine); row("UW", 16, t / (14 * kPound), fine);
    row("UW", 17, t / (kPound / 16), fine); row("UW", 18, t / kPound, fine); row("UW", 19, t / (kPound / 256), fine);
    row("UW", 20, t / kGrain, fine);
    // Pressure per bar.
    const double bar = 1e5;
    // Box 3 gives 1e5 / 133.322387415 ≈ 750.06 per bar; boxes 6 and 12 share one factor.
    row("UPP", 1, 1000, fine); row("UPP", 2, bar, fine); row("UPP", 3, bar / kMmHg, fine);
    row("UPP", 4, bar / kPsi, fine); row("UPP", 5, bar / (kGravity * 1e4), fine);
    row("UPP", 6, bar / kGravity, fine); row("UPP", 7, 100, fine); row("UPP", 8, 1000, fine);
    row("UPP", 9, bar / kAtm, fine); row("UPP", 10, bar / (kPsi / 144), fine); row("UPP", 11, bar / kInHg, fine);
    row("UPP", 12, bar / kGravity, fine);
}

void TstUnitConv::factors()
{
    QFETCH(QString, group);
    QFETCH(int, box);
    QFETCH(double, published);
    const UnitGroup *g = FindUnitGroup(group);
    QVERIFY(g);
    // Keeps the at() calls below from reading past the end of the group.
    QVERIFY(box < g->units.size());
    // LeadingValue turns the stored factor text into the double compared; the tolerance is
    // relative, so large and small factors are held to the same millionth.
    const double factor = mosvel::LeadingValue(g->units.at(box).factor);
    QVERIFY2(std::fabs(factor - published) <= published * 1e-6,
             qPrintable(QStringLiteral("%1: %2, published %3").arg(g->units.at(box).label).arg(factor, 0, 'g', 12)
                            .arg(published, 0, 'g', 12)));
}

void TstUnitConv::everyBoxHasAFactorRow()
{
    // Highest box of each group in UnitGroups() order: the last box of each factors_data group,
    // then 4 for the five temperature boxes.
    const QList<int> highest = {18, 12, 34, 9, 7, 20, 12, 4};
    QCOMPARE(UnitGroups().size(), highest.size());
    for (int i = 0; i < highest.size(); ++i) {
        QCOMPARE(UnitGroups().at(i).units.size(), highest.at(i) + 1);
        // Box 0 of every other group holds exactly the text "1": the base unit that every other
        // factor counts against.
        if (!UnitGroups().at(i).temperature)
            QCOMPARE(UnitGroups().at(i).units.at(0).factor, QStringLiteral("1"));
    }
}

void TstUnitConv::boxes_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("changed");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("shown");
    // The expected values equal typed ÷ factor of the changed box × factor of the target box; 1 km
    // into box 3 gives 1 ÷ 1 × 2 = 2.
    QTest::newRow("km to m") << "UL" << 0 << "1" << 10 << "1000";
    QTest::newRow("km to li") << "UL" << 0 << "1" << 3 << "2";
    QTest::newRow("km to mile") << "UL" << 0 << "1" << 7 << "0.6213711922";
    QTest::newRow("m to km") << "UL" << 10 << "1000" << 0 << "1";
    QTest::newRow("mile to km") << "UL" << 7 << "1" << 0 << "1.609344";
    QTest::newRow("kg to t") << "UW" << 2 << "1" << 0 << "0.001";
    QTest::newRow("kg to jin") << "UW" << 2 << "1" << 4 << "2";
    // The box typed into keeps the typed text unchanged, even when it is not a number.
    QTest::newRow("typed box stays as typed") << "UL" << 7 << "1abc" << 7 << "1abc";
    QTest::newRow("emptied box stays empty") << "UA" << 3 << "" << 3 << "";
    // An emptied box stays empty while every other box shows 0.
    QTest::newRow("empty gives 0 elsewhere") << "UA" << 3 << "" << 8 << "0";
    QTest::newRow("ha to m2") << "UA" << 7 << "1" << 8 << "10000";
    QTest::newRow("litre to US gallon") << "UV" << 5 << "3.785411784" << 26 << "1";
    QTest::newRow("US fl oz to minims") << "UV" << 24 << "1" << 23 << "480";
    QTest::newRow("atm to Pa") << "UPP" << 9 << "1" << 2 << "101324.9997";
    QTest::newRow("kW to W") << "UP" << 5 << "2.5" << 0 << "2500";
    QTest::newRow("kW·h to J") << "UH" << 2 << "1" << 4 << "3600000";
    QTest::newRow("HP·h to J") << "UH" << 5 << "1" << 4 << "2684519.538";
    QTest::newRow("J to kW·h") << "UH" << 4 << "3600000" << 2 << "1";
    QTest::newRow("HP to W") << "UP" << 1 << "1" << 0 << "745.6998716";
    QTest::newRow("large") << "UW" << 3 << "1E12" << 0 << "1000";
    // 1E20 in box 12 is 1E11 km, printed in full; the row names put the switch to exponent form
    // with a signed exponent, as in 1E+19 below, beyond fifteen digits.
    QTest::newRow("plain up to 15 digits") << "UL" << 12 << "1E20" << 0 << "100000000000";
    // At most ten significant digits, trailing zeros dropped: units whose
    // relation is exact by definition come out exact.
    QTest::newRow("mile to feet") << "UL" << 7 << "1" << 18 << "5280";
    QTest::newRow("pound to ounces") << "UW" << 18 << "1" << 17 << "16";
    QTest::newRow("yard to inches") << "UL" << 8 << "1" << 9 << "36";
    QTest::newRow("foot to metres") << "UL" << 18 << "1" << 10 << "0.3048";
    QTest::newRow("US gallon to litres") << "UV" << 26 << "1" << 5 << "3.785411784";
    QTest::newRow("ounce to grams") << "UW" << 17 << "1" << 1 << "28.34952313";
    QTest::newRow("kg to pounds") << "UW" << 2 << "1" << 18 << "2.204622622";
    QTest::newRow("long ton to pounds") << "UW" << 12 << "1" << 18 << "2240";
    QTest::newRow("acre to square feet") << "UA" << 4 << "1" << 12 << "43560";
    QTest::newRow("0.7 m to mm") << "UL" << 10 << "0.7" << 2 << "700";
    // A tiny result keeps ten significant digits in exponent form instead of rounding to 0.
    QTest::newRow("small keeps its digits") << "UL" << 12 << "1" << 7 << "6.213711922E-10";
    QTest::newRow("large in exponent form") << "UL" << 0 << "1E10" << 12 << "1E+19";
    QTest::newRow("exponent form") << "UL" << 12 << "1E25" << 0 << "1E+16";
}

void TstUnitConv::boxes()
{
    QFETCH(QString, group);
    QFETCH(int, changed);
    QFETCH(QString, typed);
    QFETCH(int, box);
    QFETCH(QString, shown);
    const UnitGroup *g = FindUnitGroup(group);
    QVERIFY(g);
    // No earlier texts are passed in, and the result holds one text per box of the group.
    const QStringList texts = ConvertGroup(*g, QStringList(), changed, typed);
    QCOMPARE(texts.size(), g->units.size());
    QCOMPARE(texts.at(box), shown);
}

void TstUnitConv::temperature_data()
{
    QTest::addColumn<int>("changed");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");
    // Boxes run C, K, Re, F, then a fifth equal to F + 459.67, so 212 F shows 671.67 there; Re is
    // C × 0.8.
    QTest::newRow("100 C") << 0 << "100" << QStringList{"100", "373.15", "80", "212", "671.67"};
    QTest::newRow("212 F") << 3 << "212" << QStringList{"100", "373.15", "80", "212", "671.67"};
    // A lone minus counts as 0 F for the other boxes: (0 − 32) × 5 / 9 = −17.77777778 C, while the
    // typed box keeps "-".
    QTest::newRow("minus alone in F") << 3 << "-"
                                      << QStringList{"-17.77777778", "255.3722222", "-14.22222222", "-", "459.67"};
    QTest::newRow("0 K") << 1 << "0" << QStringList{"-273.15", "0", "-218.52", "-459.67", "0"};
    // The typed box keeps 80.0 as typed, and the others are worked out from 80 Re = 100 C.
    QTest::newRow("Re kept as typed") << 2 << "80.0" << QStringList{"100", "373.15", "80.0", "212", "671.67"};
    // 98. reads as 98: (98 − 32) × 5 / 9 = 36.66666667 C, rounded to ten significant digits.
    QTest::newRow("decimal point typed in F") << 3 << "98." << QStringList{"36.66666667", "309.8166667", "29.33333333", "98.", "557.67"};
}

void TstUnitConv::temperature()
{
    QFETCH(int, changed);
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    QCOMPARE(ConvertGroup(*FindUnitGroup("UT"), QStringList(), changed, typed), shown);
}

QTEST_APPLESS_MAIN(TstUnitConv)
#include "tst_unitconv.moc"
