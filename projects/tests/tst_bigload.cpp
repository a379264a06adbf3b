// A project of 10,000 tasks loaded from a real file: every cell the load
// builds (levels, outline numbers and indents, titles, dates, states, the
// stored texts) equals what a plain row-by-row reading of the same rows
// gives, and numbering the loaded sheet again changes nothing.
#include "projects/dbaccess.h"
#include "projects/projectfile.h"
#include "projects/settingsstore.h"

#include "common/database.h"
#include "platform/sqldb.h"
#include "testing/testsupport.h"

#include <QtTest>

using namespace projects;

namespace {

constexpr int kTasks = 10000;

// One stored task as the generator wrote it.
struct Stored {
    qint64 id = 0;
    int level = 0;
    QVariant title, who, resource, note, days, done, start;
};

// Levels with every kind of step: down one, up several, and jumps of two
// (left by promoting a task alone), which number with a 0 in the middle.
int levelOf(int i)
{
    static const int pattern[] = {0, 1, 2, 3, 2, 1, 1, 3, 0, 1, 0, 2, 1};
    return pattern[i % 13];
}

// The outline numbers of a list of levels, computed plainly: one counter per
// level, a deeper level starting at 1 (and any level skipped at 0).
QStringList outlineNumbers(const QList<int> &levels)
{
    QStringList numbers;
    QList<int> counters;
    for (int lv : levels) {
        if (lv >= counters.size()) {
            counters.resize(lv + 1, 0);
            counters[lv] = 1;
        } else {
            counters.resize(lv + 1);
            ++counters[lv];
        }
        QStringList parts;
        for (int c : counters)
            parts << QString::number(c);
        numbers << parts.join('.');
    }
    return numbers;
}

// The stored title of task i: plain, its own outline number as an older
// save stored it for a task without a title, another task's number, an
// old number before a TAB, blanks around it, or none.
QVariant storedTitle(int i, int level, const QString &number)
{
    switch (i % 11) {
    case 5: return level == 0 ? number + "、" : number;
    case 6: return QString("  旧编号\t 标题%1 ").arg(i);
    case 7: return QVariant();
    case 8: return QString("  空白%1  ").arg(i);
    case 9: return QString("99999、");
    default: return QString("任务%1").arg(i);
    }
}

// The title text a task shows, from its stored title.
QString bareTitle(const QVariant &stored, int level, const QString &number)
{
    const QString t = stored.toString();
    if (!t.trimmed().isEmpty() && t.trimmed() == (level == 0 ? number + "、" : number))
        return QString();
    const int tab = t.indexOf('\t');
    return (tab < 0 ? t : t.mid(tab + 1)).trimmed();
}

QList<Stored> writePlan(const QString &path)
{
    QList<int> levels;
    for (int i = 0; i < kTasks; ++i)
        levels << levelOf(i);
    const QStringList numbers = outlineNumbers(levels);
    QList<Stored> plan(kTasks);
    for (int i = 0; i < kTasks; ++i) {
        Stored &s = plan[i];
        s.level = levels[i];
        s.title = storedTitle(i, s.level, numbers[i]);
        s.who = i % 3 ? QVariant(QString("张三/李四")) : QVariant(QString("王五"));
        s.resource = i % 4 ? QVariant() : QVariant(QString("成果,%1").arg(i));
        s.note = i % 9 == 2 ? QVariant(QString("备注 \"%1\"").arg(i)) : QVariant();
        s.days = i % 23 == 7 ? QVariant() : QVariant(1 + i % 40);
        s.done = i % 29 == 3 ? QVariant() : QVariant((i % 5) * 25);
        s.start = i % 19 == 4 ? QVariant()
                              : QVariant(QDate(2024, 1, 1).addDays((i * 7) % 400).toString("yyyy-MM-dd 00:00:00"));
    }
    mosvel::Connection c = mosvel::OpenConnection(ProjectDb(path), true);
    if (!c || !c->begin())
        return {};
    // Written in another order than their ORD, so the load's order is ORD's.
    for (int k = 0; k < kTasks; ++k) {
        const int i = int((qint64(k) * 7919) % kTasks);
        Stored &s = plan[i];
        const platform::sql::Result r = c->exec(
            "INSERT INTO 任务 (Cls, PID, Tit, Exc, Res, Mem, DNum, Stu, SDAT, ORD) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {s.level, i % 5, s.title, s.who, s.resource, s.note, s.days, s.done, s.start, i + 1});
        if (!r.ok)
            return {};
        s.id = r.lastInsertId;
    }
    if (!c->commit())
        return {};
    return plan;
}

QString text(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

// The cells of every task, built one by one from the stored rows.
QList<QStringList> plainCells(const QList<Stored> &plan, const QStringList &fields, int tabSpaces, bool numbering)
{
    QList<int> levels;
    for (const Stored &s : plan)
        levels << s.level;
    const QStringList numbers = outlineNumbers(levels);
    QList<QStringList> rows;
    for (int i = 0; i < plan.size(); ++i) {
        const Stored &s = plan[i];
        const QDate start = s.start.isNull() ? QDate() : QDate::fromString(s.start.toString().left(10), "yyyy-MM-dd");
        QStringList cells;
        for (const QString &f : fields) {
            if (f.isEmpty())
                cells << QString::number(i + 1);
            else if (f == "ID")
                cells << QString::number(s.id);
            else if (f == "PID")
                cells << QString::number(i % 5);
            else if (f == "Cls")
                cells << QString::number(s.level);
            else if (f == "Tit")
                cells << QString(tabSpaces * s.level, ' ')
                             + (numbering ? numbers[i] + (s.level == 0 ? "、\t" : "\t ") : QString())
                             + bareTitle(s.title, s.level, numbers[i]);
            else if (f == "SDAT")
                cells << (start.isValid() ? start.toString("yyyy-MM-dd") : QString());
            else if (f == "EDAT")
                cells << (start.isValid() && !s.days.isNull() ? start.addDays(s.days.toInt() - 1).toString("yyyy-MM-dd")
                                                              : QString());
            else if (f == "DNum")
                cells << text(s.days);
            else if (f == "Stu")
                cells << text(s.done) + "%";
            else if (f == "Exc")
                cells << text(s.who);
            else if (f == "Res")
                cells << text(s.resource);
            else if (f == "Mem")
                cells << text(s.note);
            else
                cells << QString();
        }
        rows << cells;
    }
    return rows;
}

} // namespace

class TestBigLoad : public QObject {
    Q_OBJECT
private slots:
    void tenThousandTasks_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<int>("tabSpaces");
        QTest::addColumn<bool>("numbering");
        const QStringList standard = {"ID", "Cls", "PID", "", "Tit", "SDAT", "EDAT", "DNum", "Stu", "Exc", "Res", "Mem"};
        QTest::newRow("numbered, standard columns") << standard << 3 << true;
        QTest::newRow("not numbered, no indent") << standard << 0 << false;
        QTest::newRow("numbered, title last, no notes")
            << QStringList{"ID", "Cls", "", "EDAT", "SDAT", "Stu", "DNum", "Exc", "Res", "Tit"} << 2 << true;
    }
    void tenThousandTasks()
    {
        QFETCH(QStringList, fields);
        QFETCH(int, tabSpaces);
        QFETCH(bool, numbering);
        testing::TempHome home;
        const QString path = home.file("big.pro");
        QString error;
        QVERIFY2(CreateProjectFile(path, &error), qPrintable(error));
        const QList<Stored> plan = writePlan(path);
        QCOMPARE(plan.size(), kTasks);
        mosvel::Connection c = mosvel::OpenConnection(ProjectDb(path), true);
        QVERIFY(c);
        QVERIFY(c->exec("DELETE FROM 参数 WHERE Var='AutoNumber'").ok);
        QVERIFY(c->exec("INSERT INTO 参数 (Var, Con) VALUES ('AutoNumber', ?)", {numbering ? "1" : "0"}).ok);

        QStringList titles;
        for (const QString &f : fields)
            titles << f + "标题";
        TaskSheet sheet;
        ProjectValues values;
        QVERIFY2(ReadProjectFile(path, fields, titles, tabSpaces, &sheet, &values, &error), qPrintable(error));
        QCOMPARE(values.autoNumber, numbering);
        QCOMPARE(sheet.fields, fields);
        QCOMPARE(sheet.tabSpaces, tabSpaces);
        const QList<QStringList> expected = plainCells(plan, fields, tabSpaces, numbering);
        QCOMPARE(sheet.count(), kTasks);
        for (int r = 0; r < kTasks; ++r)
            if (sheet.rows[r] != expected[r])
                QCOMPARE(sheet.rows[r].join(" | "), expected[r].join(" | ") + QString("   (row %1)").arg(r));
        for (int r = 0; r < kTasks; ++r)
            QCOMPARE(sheet.level(r), plan[r].level);

        // The window numbers the loaded rows the same way.
        TaskSheet again = sheet;
        again.RenumberOutline(-1, -1, numbering);
        QVERIFY(again.rows == sheet.rows);
    }
};

QTEST_GUILESS_MAIN(TestBigLoad)
#include "tst_bigload.moc"
