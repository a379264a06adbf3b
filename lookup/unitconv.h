#pragma once
// Unit conversion of the look-up window's "单位换算" page: groups of unit
// boxes where typing into one box fills every other box of its group with
// the same quantity in its own unit. No widgets here.
#include <QList>
#include <QString>
#include <QStringList>

namespace mosvel::lookup {

struct Unit {
    QString label;   // shown to the left of the box
    QString factor;  // how many of this unit make one base unit (the box's tag text)
};

struct UnitGroup {
    QString name;         // control array: UL, UA, UV, UP, UH, UW, UPP, UT
    QString quantity;     // Chinese name of the quantity
    QList<Unit> units;    // box 0 is the base unit (factor 1)
    bool temperature = false; // converts by formulas, not factors
};

// The eight groups in the order UL, UA, UV, UP, UH, UW, UPP, UT.
const QList<UnitGroup> &UnitGroups();
const UnitGroup *FindUnitGroup(const QString &name);

// New texts of the group's boxes after box `changed` was set to `typed`:
// one entry per box. The changed box is left as typed (the user goes on
// typing there: "98." or "-" must stay); the others follow.
// A result that is no finite number keeps the box's text from `current`.
QStringList ConvertGroup(const UnitGroup &group, const QStringList &current, int changed, const QString &typed);

} // namespace mosvel::lookup
