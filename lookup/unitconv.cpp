/*
 * Builds the eight unit groups once and converts a typed value across the boxes of one group.
 * makeGroups lists each group's units with their factors as text. UnitGroups keeps that list in a
 * function-local static, and FindUnitGroup looks a group up in it by name. ConvertGroup reads the
 * typed text as a number. For most groups it goes through box 0, the base unit, to every other
 * box; for temperature it goes through degrees Celsius by formulas. Each result is written back as
 * text of at most kShownDigits significant digits.
 */
#include "lookup/unitconv.h"

#include "common/numbertext.h"

#include <cmath>

namespace mosvel::lookup {

namespace {

// Factors stay text, as Unit holds them, and are read with LeadingValue at each conversion. A
// temperature group is flagged so that its empty factors are never read.
UnitGroup group(const char *name, const char *quantity, std::initializer_list<std::pair<const char *, const char *>> units,
                bool temperature = false)
{
    UnitGroup g;
    g.name = QString::fromUtf8(name);
    g.quantity = QString::fromUtf8(quantity);
    g.temperature = temperature;
    // Units keep the order of the list, and that position is the box index ConvertGroup works
    // with. Labels may repeat within a group (the volume group lists 品脱 three times), so only the
    // index tells boxes apart.
    for (const auto &[label, factor] : units)
        g.units.append({QString::fromUtf8(label), QString::fromUtf8(factor)});
    return g;
}

QList<UnitGroup> makeGroups()
{
    QList<UnitGroup> groups;
    // The first unit of each group has factor 1 and is the base the others are measured against:
    // here 1 km is 1000 m, 2 里 and 0.621371192237334 mi.
    groups << group("UL", "长度/距离",
                    {{"公里(km)", "1"}, {"分米(dm)", "10000"}, {"毫米(mm)", "1000000"}, {"里", "2"},
                     {"尺", "3000"}, {"分", "300000"}, {"海里(nmi)", "0.5399568034557235"}, {"英里(mi)", "0.621371192237334"},
                     {"码(yd)", "1093.6132983377079"}, {"英寸(in)", "39370.07874015748"}, {"米(m)", "1000"},
                     {"厘米(cm)", "100000"}, {"微米(um)", "1000000000"}, {"丈", "300"}, {"寸", "30000"},
                     {"厘", "3000000"}, {"英寻", "546.8066491688539"}, {"弗隆(fur)", "4.970969537898672"},
                     {"英尺(ft)", "3280.839895013123"}});
    groups << group("UA", "面积",
                    {{"平方公里(KM2)", "1"}, {"市亩", "1500"}, {"平方分米(dm2)", "100000000"},
                     {"平方毫米(mm2)", "1000000000000"}, {"英亩", "247.10538146716533"},
                     {"平方码(sq yd)  ", "1195990.0463010801"}, {"平方英寸(sq in)", "1550003100.0062"},
                     {"公顷(ha)", "100"}, {"平方米(m2)", "1000000"}, {"平方厘米(cm2)", "10000000000"},
                     {"平方英里(sq mi)", "0.38610215854244584"}, {"平方竿(sq rd)", "39536.86103474646"},
                     {"平方英尺(sq ft)", "10763910.416709723"}});
    // The imperial and US units from their definitions (inch 0.0254 m,
    // foot 0.3048 m, yard 0.9144 m, mile 1609.344 m, nautical mile 1852 m,
    // US gallon 3.785411784 l, imperial gallon 4.54609 l, US dry gallon
    // 268.8025 cubic inches, pound 0.45359237 kg, grain 64.79891 mg, troy
    // ounce 31.1034768 g), to full double precision: the rounded factors of
    // old made 1 mile 5279.99993 feet. The minim is a 480th of the US fluid ounce.
    groups << group("UV", "体积/容量",
                    {{"立方米(m3)", "1"}, {"十升(dal)", "100"}, {"分升(dl)", "10000"},
                     {"立方厘米(cm3)=毫升(ml)", "1000000"}, {"公石(hl)", "10"}, {"立方分米(dm3)=升(l)", "1000"},
                     {"厘升(cl)", "100000"}, {"立方毫米(mm3)", "1000000000"}, {"桶", "6.110256897196883"},
                     {"加仑(bal)", "219.96924829908778"}, {"液量盎司(fl oz)", "35195.07972785405"}, {"蒲式耳(bu)", "28.377593258401745"},
                     {"夸脱(qt)", "908.0829842688559"}, {"品脱(pt)", "1816.1659685377117"}, {"配克(pk)", "113.51037303360698"},
                     {"桶", "8.648489809344145"}, {"品脱(pt)", "1759.7539863927022"}, {"蒲式耳", "27.496156037385973"},
                     {"汤勺(Tbs)", "67628.04540368599"}, {"杯(fl oz)", "4226.752837730374"}, {"调羹(tsp)", "202884.13621105798"},
                     {"茶匙(5ml)", "200000"}, {"汤匙(15ml)", "66666.66666666667"}, {"量滴(min)", "16230730.896884639"},
                     {"液量盎司(fl oz)", "33814.022701842994"}, {"品脱(pt)", "2113.376418865187"}, {"加仑(gal)", "264.1720523581484"},
                     {"液量打兰(fl dr)", "270512.18161474395"}, {"及耳(gi)", "8453.505675460749"}, {"夸脱(qt)", "1056.6882094325936"},
                     {"桶[42加仑]", "6.289810770432105"}, {"立方码", "1.3079506193143922"}, {"立方英尺", "35.31466672148859"},
                     {"亩英尺", "0.0008107131937899125"}, {"立方英寸", "61023.74409473228"}});
    // Power and work from the units' definitions: 1 kgf = 9.80665 N,
    // HP = 550 ft·lbf/s = 745.69987158227022 W, PS = 735.49875 W,
    // Btu (IT) = 1055.05585262 J, kcal (IT) = 4186.8 J, ft·lbf = 1.3558179483314004 J,
    // kW·h = 3,600,000 J; the rounded factors of old were up to 1.3 % off.
    groups << group("UP", "功率",
                    {{"瓦(W)", "1"}, {"英制马力(HP)", "0.0013410220895950279"},
                     {"公斤·米/秒(kg·m/s)", "0.10197162129779283"}, {"英热单位/秒(Btu/s)", "0.0009478171203133172"},
                     {"焦耳/秒(J/s)", "1"}, {"千瓦(kW)", "0.001"}, {"米制马力(PS)", "0.0013596216173039043"},
                     {"千卡/秒(kcal/s)", "0.00023884589662749592"}, {"英尺·磅/秒(ft·lb/s)", "0.7375621492772654"},
                     {"牛顿·米/秒(N·m/s)", "1"}});
    // The base here is the kilogram-metre, and the joule box carries 9.80665 per kg·m. Typing
    // 9.80665 into the joule box gives base 1, and the ft·lb box then shows 7.233013851209894.
    groups << group("UH", "功、能和热量",
                    {{"公斤·米(kg·m)", "1"}, {"米制马力·时(PS·h)", "0.0000037037037037037033"},
                     {"度/千瓦·时(kW·h)", "0.000002724069444444444"}, {"英热单位(Btu)", "0.009294910762920591"},
                     {"焦耳(J)", "9.80665"}, {"英制马力·时(HP·h)", "0.0000036530372985908554"},
                     {"千卡(kcal)", "0.002342278112162033"}, {"英尺·磅(ft·lb)", "7.233013851209894"}});
    // The base is the 吨, so 1 吨 shows as 1000 kg and 2000 市斤.
    groups << group("UW", "重量",
                    {{"吨", "1"}, {"克(g)", "1000000"}, {"公斤(kg)", "1000"}, {"毫克(mg)", "1000000000"},
                     {"市斤", "2000"}, {"两", "20000"}, {"担", "20"}, {"钱", "200000"},
                     {"金衡格令", "15432358.352941431"}, {"金衡盎司(oz t)", "32150.74656862798"},
                     {"英钱(dwt)", "643014.9313725596"}, {"金衡磅(lb t)", "2679.2288807189984"}, {"(英制)长吨", "0.9842065276110606"},
                     {"英担(cwt)", "19.684130552221212"}, {"(美制)短吨", "1.1023113109243878"}, {"美担(cwt)", "22.046226218487757"},
                     {"英石", "157.4730444177697"}, {"盎司(oz)", "35273.961949580415"}, {"磅(lb)", "2204.622621848776"},
                     {"打兰(dr)", "564383.3911932866"}, {"格令", "15432358.352941431"}});
    // The base is the bar, so 1 bar shows as 100000 Pa and 100 kPa.
    groups << group("UPP", "压力",
                    {{"巴(bar)", "1"}, {"百帕(hPa)", "1000"}, {"帕斯卡(Pa = N/m2)", "100000"},
                     {"毫米汞柱(托)(mm Hg = Torr)", "750.06168"}, {"磅力/英寸2(lbf/in2 = PSI)", "14.503774"},
                     {"公斤力/厘米2(kgf/cm2)", "1.0197162"}, {"毫米水柱(mmH2O)", "10197.162129779283"}, {"千帕(kPa)", "100"},
                     {"毫巴(mbar)", "1000"}, {"标准大气压(atm)", "0.98692327"}, {"磅力/英尺2(lbf/ft2)", "2088.5435"},
                     {"英吋汞柱(in Hg)", "29.529988"}, {"公斤力/米2(kgf/m2)", "10197.162"}});
    // Temperature has no factors. The flag sends ConvertGroup to its formulas, which know these
    // five boxes by position: C, K, Re, F, Ra.
    groups << group("UT", "温度",
                    {{"摄氏度(C)", ""}, {"开氏度(K)", ""}, {"列氏度(Re)", ""}, {"华氏度(F)", ""}, {"兰氏度(Ra)", ""}},
                    true);
    return groups;
}

// A box shows at most this many significant digits: the factors hold about
// as many, and the digits after them are the arithmetic's noise (1 pound was
// 16.0000000003629 ounces).
constexpr int kShownDigits = 10;

// A NaN or an infinity, as a division by zero would give, keeps the box's previous text instead of
// being shown.
QString textOf(double v, const QString &previous)
{
    return std::isfinite(v) ? NumberText(v, kShownDigits) : previous;
}

} // namespace

const QList<UnitGroup> &UnitGroups()
{
    // This is built on the first call and kept for the program's life, so the returned reference
    // and FindUnitGroup's pointers into it stay valid. C++ runs this initialisation once, even
    // when several threads call at the same time.
    static const QList<UnitGroup> groups = makeGroups();
    return groups;
}

const UnitGroup *FindUnitGroup(const QString &name)
{
    // This is a linear search over the groups. The first group with an equal name wins, and an
    // unknown name gives nullptr.
    for (const UnitGroup &g : UnitGroups()) {
        if (g.name == name)
            return &g;
    }
    return nullptr;
}

QStringList ConvertGroup(const UnitGroup &group, const QStringList &current, int changed, const QString &typed)
{
    // The result has at least one entry per box. Texts missing from current become empty strings,
    // and entries past the group's size are kept as they are.
    const int n = int(group.units.size());
    QStringList out = current;
    while (out.size() < n)
        out.append(QString());
    // An index outside the group changes nothing beyond that padding, not even the typed text.
    if (changed < 0 || changed >= n)
        return out;
    out[changed] = typed;
    const double v = LeadingValue(typed);

    // Every scale is first brought to Celsius. Fahrenheit 212 gives (212 − 32) / 1.8 = 100,
    // Réaumur 80 gives 80 × 1.25 = 100, and Rankine 671.67 gives 671.67 / 1.8 − 273.15 = 100.
    if (group.temperature) {
        double c = v;
        switch (changed) {
        case 1: c = v - 273.15; break;
        case 2: c = v * 1.25; break;
        case 3: c = (v - 32) / 1.8; break;
        case 4: c = v / (9.0 / 5.0) - 273.15; break;
        // Box 0 is Celsius already, so c stays as typed.
        default: break;
        }
        // Celsius goes back out to each scale in box order: c = 100 gives 100, 373.15, 80, 212 and
        // 671.67.
        const double shown[] = {c, c + 273.15, c / 1.25, c * 1.8 + 32, (c + 273.15) * 9 / 5};
        for (int i = 0; i < n; ++i) {
            // The box being typed in is skipped so its text stays exactly as entered.
            if (i != changed)
                out[i] = textOf(shown[i], out[i]);
        }
        return out;
    }

    double base = v;
    // For any box but the base, its factor says how many of that unit make one base unit, so
    // dividing by it gives the base. For example, 1 typed in the mile box (factor
    // 0.621371192237334) gives 1.609344 km, which box 0 then shows.
    if (changed != 0) {
        base = v / LeadingValue(group.units.at(changed).factor);
        out[0] = textOf(base, out[0]);
    }
    // Every other box gets the base times its own factor: with base 1.609344, the metre box
    // (factor 1000) gets 1609.344. Box 0 is skipped here because it is either the changed box or
    // already written above.
    for (int i = 1; i < n; ++i) {
        if (i == changed)
            continue;
        out[i] = textOf(base * LeadingValue(group.units.at(i).factor), out[i]);
    }
    return out;
}

} // namespace mosvel::lookup
