// The look-up program: trains, flights, translation, vehicles, parcel
// carriers, unit conversion, currency and input codes.
#include "lookup/lookupdb.h"
#include "lookup/lookupwindow.h"

#include "common/toolstart.h"

int main(int argc, char **argv)
{
    // Without its database the window still starts with its design texts;
    // each settings read then says the connection failed.
    return mosvel::RunTool<mosvel::lookup::LookupWindow>(
        argc, argv,
        {.name = QStringLiteral("MosvelLookup"), .openData = [] { mosvel::lookup::OpenLookupDatabase(); }},
        [](mosvel::lookup::LookupWindow &window, const QStringList &) {
            window.show();
            window.Form_Load();
            return true;
        });
}
