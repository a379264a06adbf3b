#pragma once
// The details window of one train: its title, a summary row and its stops.
#include "lookup/pagecuts.h"

#include <QWidget>

class QLabel;

namespace mosvel {
class RecordGrid;
}

namespace mosvel::lookup {

class TrainDetailsWindow : public QWidget {
    Q_OBJECT
public:
    explicit TrainDetailsWindow(QWidget *parent = nullptr);
    // Replaces the title and the stops; the summary only when the new one
    // has its three cells.
    void showDetails(const TrainDetails &details);
    QLabel *LBL = nullptr;
    RecordGrid *MSF0 = nullptr; // summary
    RecordGrid *MSF1 = nullptr; // stops

protected:
    void resizeEvent(QResizeEvent *event) override;
};

} // namespace mosvel::lookup
