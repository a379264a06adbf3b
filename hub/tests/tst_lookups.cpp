// The look-up card: the shipped postcode and dialling-code tables, the web
// look-ups against a loopback service, and the card's remembered query.
#include "hub/lookupcard.h"
#include "hub/lookups.h"

#include "common/database.h"
#include "common/settings.h"
#include "platform/registry.h"
#include "testing/loopserver.h"
#include "testing/testsupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QtTest>

using namespace mosvel;
using namespace mosvel::hub;

namespace {
// spaces(n) builds the column padding the expected result lines need. spaces(0) gives an empty
// string, which is used where a row expects no padding at all.
const QString sp = QStringLiteral(" ");
QString spaces(int n) { return sp.repeated(n); }
} // namespace

// Each test function, and each data row, runs with a fresh temporary home holding the shared
// database and a fresh message recorder. Settings one row writes, such as the remembered query,
// therefore never reach the next row.
class TstLookups : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function and every data row. The database has to exist before any
    // LookupPostcode or ExecuteSql call, so a failure to make it stops the row here.
    void init()
    {
        m_home = std::make_unique<testing::TempHome>();
        QVERIFY(m_home->makeSharedDatabase());
        m_messages = std::make_unique<testing::MessageRecorder>();
    }
    // Released in the reverse order of creation, so the temporary home and its database outlive
    // the recorder.
    void cleanup()
    {
        m_messages.reset();
        m_home.reset();
    }

    // Each row gives a keyword, the domestic or international choice, and the exact expected text.
    // A result line is the running number in three columns, then padded fields, then CRLF.
    // Counting each Chinese character as two columns, the country names fill 17 columns: 日本 4+13,
    // 安道尔 6+11, 斯洛文尼亚 10+7. The place names fill 10 columns: 石家庄 6+4. The domestic flag does not
    // confine the search, as the two "other table" rows show. "%" and "_" must match nothing, so
    // they are taken literally.
    void tableLookups_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<bool>("domestic");
        QTest::addColumn<QString>("result");
        const QString shijiazhuang =
            "1  河北" + spaces(6) + "石家庄" + spaces(4) + "050000" + spaces(1) + "0311\r\n";
        const QString japan = "1  亚洲" + spaces(6) + "日本" + spaces(13) + "81\r\n";
        QTest::newRow("place") << "石家庄" << true << shijiazhuang;
        QTest::newRow("area code") << "0311" << true << shijiazhuang;
        QTest::newRow("postcode") << "050000" << true << shijiazhuang;
        QTest::newRow("country") << "日本" << false << japan;
        QTest::newRow("dialling code") << "376" << false
                                       << "1  欧洲" + spaces(6) + "安道尔" + spaces(11) + "376\r\n";
        QTest::newRow("dialling code typed with its plus") << "+376" << false
                                                         << "1  欧洲" + spaces(6) + "安道尔" + spaces(11) + "376\r\n";
        QTest::newRow("Kosovo has its own code") << "科索沃" << false
                                                 << "1  欧洲" + spaces(6) + "科索沃" + spaces(11) + "383\r\n";
        QTest::newRow("Slovenia's code is Slovenia's") << "386" << false
                                                       << "1  欧洲" + spaces(6) + "斯洛文尼亚" + spaces(7) + "386\r\n";
        QTest::newRow("country while domestic is chosen: the other table") << "日本" << true << japan;
        QTest::newRow("place while international is chosen: the other table") << "石家庄" << false
                                                                              << shijiazhuang;
        QTest::newRow("neither table") << "亚特兰蒂斯" << true << kNothingFound;
        QTest::newRow("percent is a plain character") << "%" << true << kNothingFound;
        QTest::newRow("underscore is a plain character") << "_" << false << kNothingFound;
    }
    void tableLookups()
    {
        QFETCH(QString, keyword);
        QFETCH(bool, domestic);
        QFETCH(QString, result);
        // The look-up must find the same text whichever table the keyword sits in.
        QCOMPARE(LookupPostcode(keyword, domestic, 0), result);
        // A miss comes back as the kNothingFound text, not as a message, so every row must leave
        // the recorder empty.
        QVERIFY(m_messages->texts.isEmpty());
    }

    // With the plus, the whole result must equal the result without it, not just contain Japan's
    // line. Other rows containing "81" may also match.
    void plusCodeFindsItsCountry()
    {
        const QString found = LookupPostcode("+81", false, 0);
        QVERIFY(found.contains("日本" + spaces(13) + "81\r\n"));
        QCOMPARE(found, LookupPostcode("81", false, 0));
    }

    void keywordWithQuoteIsSearchedAsTyped()
    {
        // The doubled quote is SQL escaping, so the stored name holds one apostrophe. The keyword
        // below, with its lone apostrophe, must find the name and raise no message.
        QVERIFY(ExecuteSql("INSERT INTO 国际区号 (洲, 国家, 区号) VALUES ('非洲', 'Côte d''Ivoire', '225')"));
        const QString r = LookupPostcode("d'Ivoire", true, 0);
        QCOMPARE(r, "1  非洲" + spaces(6) + "Côte d'Ivoire" + spaces(0) + "225\r\n");
        QVERIFY(m_messages->texts.isEmpty());
    }

    // The keyword "0" matches at least 100 domestic rows. The row number is left-aligned in three
    // columns: row 9 (index 8) is "9  ", row 10 is "10 ", and row 100 (index 99) is "100" with no
    // space before the next field.
    void hundredthLineHasNoPadding()
    {
        const QStringList lines = LookupPostcode("0", true, 0).split("\r\n", Qt::SkipEmptyParts);
        QVERIFY(lines.size() >= 100);
        QVERIFY(lines.at(8).startsWith("9  "));
        QVERIFY(lines.at(9).startsWith("10 "));
        QVERIFY(lines.at(99).startsWith("100"));
        QVERIFY(!lines.at(99).startsWith("100 "));
    }

    // WebKeywordFault returns an empty string for an accepted keyword, or else the message text.
    // The rows show that a mobile number must be digits only, so a space or a plus is refused. An
    // ID number may be 15 or 18 characters with a trailing X. Fourteen characters and a letter
    // inside get different messages. The IP check only asks for a dot, so "a.b" passes.
    void keywordChecks_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("fault");
        QTest::newRow("mobile ok") << int(WebLookup::Mobile) << "13800138000" << QString();
        QTest::newRow("mobile with space") << int(WebLookup::Mobile) << "138 0013" << "手机号码输入错误！";
        QTest::newRow("mobile with plus") << int(WebLookup::Mobile) << "+8613800138000" << "手机号码输入错误！";
        QTest::newRow("id ending in X") << int(WebLookup::IdCard) << "11010519491231002X" << QString();
        QTest::newRow("id of 15") << int(WebLookup::IdCard) << "110105491231002" << QString();
        QTest::newRow("id of 14") << int(WebLookup::IdCard) << "11010549123100" << "身份证号码位数不够！";
        QTest::newRow("id with letter inside") << int(WebLookup::IdCard) << "1101051949A231002X"
                                               << "身份证号码输入错误！";
        QTest::newRow("ip") << int(WebLookup::IpRegion) << "8.8.8.8" << QString();
        QTest::newRow("any text with a dot") << int(WebLookup::IpRegion) << "a.b" << QString();
        QTest::newRow("ip without dot") << int(WebLookup::IpRegion) << "localhost" << "IP地址输入错误！";
    }
    void keywordChecks()
    {
        QFETCH(int, kind);
        QFETCH(QString, keyword);
        QFETCH(QString, fault);
        QCOMPARE(WebKeywordFault(WebLookup(kind), keyword), fault);
    }

    // Options 2, 3 and 4 go with the mobile, ID-card and IP paths. Each page is served raw, and
    // the expected result shows how it is reduced. Only text inside the body is kept (the title
    // "t" is gone), tags are dropped, <br> becomes CRLF, &nbsp; becomes a space and Latin letters
    // are uppercased. The leading tab is removed for options 2 and 3 but kept for option 4. The
    // mobile row also keeps the trailing marker text.
    void webLookups_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("message");
        const QByteArray mobile =
            "<html><head><title>t</title></head><BODY><table><tr><td>\tMobile&nbsp;region</td></tr>"
            "<tr><td>河北 石家庄<br>GSM</td></tr></table>复制查询结果</body></html>";
        QTest::newRow("mobile") << 2 << "13800138000" << "/tools/getmobile.asp" << mobile
                                << "MOBILE REGION河北 石家庄\r\nGSM复制查询结果" << QString();
        QTest::newRow("id card") << 3 << "11010519491231002x" << "/tools/getidcard.asp"
                                 << QByteArray("<body>\t北京市 朝阳区<br>born 1949</body>")
                                 << "北京市 朝阳区\r\nBORN 1949" << QString();
        QTest::newRow("ip keeps tabs") << 4 << "1.2.3.4" << "/tools/getipregion.asp"
                                       << QByteArray("<body><b>\tau</b>  x</body>") << "\tAU  X" << QString();
        // The body tag as real pages write it.
        QTest::newRow("body tag with attributes")
            << 2 << "13800138000" << "/tools/getmobile.asp"
            << QStringLiteral("<html><head><title>t</title></head><body bgcolor=\"#FFFFFF\" leftmargin=0>"
                              "归属地：北京</body></html>").toUtf8()
            << "归属地：北京" << QString();
        QTest::newRow("body tag broken after its name")
            << 3 << "11010519491231002x" << "/tools/getidcard.asp"
            << QStringLiteral("<HTML><HEAD></HEAD><BODY\r\n  TOPMARGIN=\"0\">归属地：北京</BODY></HTML>").toUtf8()
            << "归属地：北京" << QString();
        QTest::newRow("body tag with a tab after its name")
            << 2 << "13800138000" << "/tools/getmobile.asp"
            << QStringLiteral("<html><body\tbgcolor=#FFFFFF>归属地：北京</body></html>").toUtf8() << "归属地：北京"
            << QString();
        QTest::newRow("quoted > inside the body tag")
            << 4 << "1.2.3.4" << "/tools/getipregion.asp"
            << QStringLiteral("<html><body onload=\"if(a>b)go()\" class='x'>归属地：北京</body></html>").toUtf8()
            << "归属地：北京" << QString();
        QTest::newRow("a body tag in a comment and <bodyx> are no body")
            << 2 << "13800138000" << "/tools/getmobile.asp"
            << QStringLiteral("<html><!-- <body>旧</body> --><bodyx>广告</bodyx><body id=main>归属地：北京</body></html>")
                   .toUtf8()
            << "归属地：北京" << QString();
        // An empty path means nothing is served and no request may be sent. The fault message
        // replaces any result.
        QTest::newRow("bad mobile: no request") << 2 << "138 00" << QString() << QByteArray() << QString()
                                                << "手机号码输入错误！";
    }
    void webLookups()
    {
        QFETCH(int, option);
        QFETCH(QString, keyword);
        QFETCH(QString, path);
        QFETCH(QByteArray, page);
        QFETCH(QString, result);
        QFETCH(QString, message);
        // Each row gets its own loopback server. The host setting below points the look-ups at its
        // base address.
        testing::LoopbackHttpServer server;
        QVERIFY(server.listen());
        if (!path.isEmpty())
            server.serve(path, page);
        platform::setSuiteSetting(kLookupHostSetting, server.base());
        QCOMPARE(RunLookupFor(option, keyword), result);
        QCOMPARE(m_messages->texts, message.isEmpty() ? QStringList() : QStringList{message});
        // A valid keyword must cause exactly one request, and a refused keyword none.
        QCOMPARE(server.requests.size(), path.isEmpty() ? 0 : 1);
        if (!path.isEmpty()) {
            // The request target is parsed as a URL so its path and decoded query can be checked.
            // The decoded query must still hold the keyword as typed.
            const QUrl sent(QString::fromLatin1(server.requests.at(0).target));
            QCOMPARE(sent.path(), path);
            QVERIFY(sent.query(QUrl::FullyDecoded).contains(keyword));
        }
        // The query is remembered: option, keyword and result.
        QCOMPARE(SettingValue(kLookupRecordSetting),
                 QString::number(option) + kFieldSeparator + keyword + kFieldSeparator + result);
    }

    // A service that answers with no page (a picture, a download, nothing, a
    // page past the size cap) or not at all: the card says the page did not
    // open (or was too large) instead of showing an empty result, and
    // remembers the query with an empty result.
    void cardSaysWhenNoPageCame_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("shown");
        // Eight signature bytes, then 4096 filler bytes from (i*131+7)%256. For example i=0 gives
        // 7, i=1 gives 138 and i=2 gives 269%256=13.
        QByteArray picture("\x89PNG\r\n\x1a\n", 8);
        for (int i = 0; i < 4096; ++i)
            picture.append(char((i * 131 + 7) % 256));
        const QString notOpened = QStringLiteral("网页没有打开，请检查网络连接或网址设置。");
        const QByteArray html = "text/html; charset=utf-8";
        const QByteArray answer = QStringLiteral("<body>北京 电信 复制查询结果</body>").toUtf8();
        const QByteArray errorPage = QStringLiteral("<body>404 NOT FOUND 找不到页面</body>").toUtf8();
        QTest::newRow("picture") << picture << QByteArray("image/png") << 200 << notOpened;
        QTest::newRow("download") << QByteArray("<body>北京</body>") << QByteArray("application/octet-stream") << 200
                                  << notOpened;
        QTest::newRow("empty") << QByteArray() << QByteArray("text/html") << 200 << notOpened;
        // An empty content type tells the test body to destroy the server before the look-up, so
        // nothing listens at that address.
        QTest::newRow("no service") << QByteArray() << QByteArray() << 200 << notOpened;
        QTest::newRow("page") << QByteArray("<body>北京 电信</body>") << html << 200 << QStringLiteral("北京 电信");
        QTest::newRow("page with its marker") << answer << html << 200 << QStringLiteral("北京 电信 复制查询结果");
        // An error status is no answer, whatever its page says.
        QTest::newRow("404 page") << errorPage << html << 404 << notOpened;
        QTest::newRow("500 page") << QStringLiteral("<body>500 INTERNAL SERVER ERROR 服务器错误</body>").toUtf8()
                                  << html << 500 << notOpened;
        // This body would be a valid answer, so these two rows show that only the status decides.
        QTest::newRow("answer sent as 404") << answer << html << 404 << notOpened;
        QTest::newRow("answer sent as 500") << answer << html << 500 << notOpened;
        // Past the 4 MB cap: cut there, and said so.
        QTest::newRow("page of 5 MB") << QByteArray("<body>") + QByteArray(5 << 20, 'x') + answer << html << 200
                                      << QStringLiteral("网页太大（超过4MB），没有打开。");
        // Nested past any real page: refused before it is read.
        QTest::newRow("nested 20,000 deep") << QByteArray("<div>").repeated(20000) + answer << html << 200
                                            << notOpened;
    }
    // Drives the card as a user would, then compares the result box and the remembered record.
    void cardSaysWhenNoPageCame()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, type);
        QFETCH(int, status);
        QFETCH(QString, shown);
        auto server = std::make_unique<testing::LoopbackHttpServer>();
        QVERIFY(server->listen());
        server->serve("/tools/getipregion.asp", body, type, status);
        platform::setSuiteSetting(kLookupHostSetting, server->base());
        // The address stays in the setting after the server is gone, so the look-up meets a port
        // nobody answers on.
        if (type.isEmpty())
            server.reset(); // nobody answers at that address
        LookupCard card;
        card.Op[4]->setChecked(true);
        card.SKey->setText("1.2.3.4");
        card.RunLookup();
        QCOMPARE(card.SRes->toPlainText(), shown);
        QCOMPARE(card.L2->text(), QStringLiteral("查询结果如下："));
        QVERIFY(m_messages->texts.isEmpty());
        // Both failure texts begin with the same two characters, so this prefix test tells them
        // from real answers. After a failure the record holds an empty result.
        const QString result = shown.startsWith(QStringLiteral("网页")) ? QString() : shown;
        QCOMPARE(SettingValue(kLookupRecordSetting),
                 QStringLiteral("4") + kFieldSeparator + QStringLiteral("1.2.3.4") + kFieldSeparator + result);
    }

    // A page that came but holds no answer (no body, or a body with no text
    // in it): the card says so instead of showing the page as the answer,
    // and the last answer stays remembered.
    void pageWithoutAnswerIsNoResult_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("page");
        const struct {
            const char *name;
            int option;
            const char *keyword;
            const char *path;
        } kinds[] = {{"mobile", 2, "13800138000", "/tools/getmobile.asp"},
                     {"id card", 3, "11010519491231002x", "/tools/getidcard.asp"},
                     {"ip", 4, "1.2.3.4", "/tools/getipregion.asp"}};
        // "no body" carries the marker text but no body element. The third page's body holds only
        // tags and whitespace. With three kinds, this gives nine rows named "kind, page".
        const QList<QPair<const char *, QByteArray>> pages = {
            {"no body", QStringLiteral("<html><head><title>查询</title></head><p>系统维护中</p>复制查询结果</html>")
                            .toUtf8()},
            {"empty body", QByteArray("<html><head><title>t</title></head><body></body></html>")},
            {"body of tags and blanks",
             QByteArray("<html><BODY>\r\n <table><tr><td> </td></tr></table><br>\t</body></html>")},
        };
        for (const auto &k : kinds)
            for (const auto &p : pages)
                QTest::addRow("%s, %s", k.name, p.first) << k.option << k.keyword << k.path << p.second;
    }
    void pageWithoutAnswerIsNoResult()
    {
        QFETCH(int, option);
        QFETCH(QString, keyword);
        QFETCH(QString, path);
        QFETCH(QByteArray, page);
        testing::LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.serve(path, page, "text/html; charset=utf-8");
        platform::setSuiteSetting(kLookupHostSetting, server.base());
        // A prior record is stored first. Unlike a page that never came, an empty page must leave
        // it untouched.
        const QString before = "0" + kFieldSeparator + "石家庄" + kFieldSeparator + "1  河北    石家庄  050000 0311";
        SaveSettingValue(kLookupRecordSetting, before);
        LookupCard card;
        card.Op[option]->setChecked(true);
        card.SKey->setText(keyword);
        card.RunLookup();
        // One hit proves the page was fetched, so the "no result" text comes from the page's
        // content and not from a failed request.
        QCOMPARE(server.hits(path), 1);
        QCOMPARE(card.SRes->toPlainText(), QStringLiteral("网页中没有查询结果。"));
        QCOMPARE(card.L2->text(), QStringLiteral("查询结果如下："));
        QVERIFY(m_messages->texts.isEmpty());
        QCOMPARE(SettingValue(kLookupRecordSetting), before);
    }

    void keywordIsEncodedIntoTheAddress()
    {
        // "&", "=", " " and "#" are percent-encoded, so the whole keyword stays the IP parameter:
        // "1.2&x=3 #" becomes "1.2%26x%3D3%20%23". An empty base address gives an empty URL.
        const QString url = WebLookupUrl(WebLookup::IpRegion, "http://h/", "1.2&x=3 #");
        QCOMPARE(url, QStringLiteral("http://h/tools/getipregion.asp?IP=1.2%26x%3D3%20%23"));
        QCOMPARE(WebLookupUrl(WebLookup::Mobile, "", "1"), QString());
    }

    void serviceNotSetSaysSo()
    {
        // With no host set, the look-up returns an empty result and raises one message containing
        // 未设置.
        platform::setSuiteSetting(kLookupHostSetting, QString());
        QCOMPARE(RunLookupFor(2, "13800138000"), QString());
        QCOMPARE(m_messages->texts.size(), 1);
        QVERIFY(m_messages->texts.at(0).contains("未设置"));
    }

    void blankKeywordChangesNothing()
    {
        SaveSettingValue(kLookupRecordSetting, "before");
        // A keyword of spaces alone returns empty and leaves the record as it was.
        QCOMPARE(RunLookupFor(0, "   "), QString());
        QCOMPARE(SettingValue(kLookupRecordSetting), QStringLiteral("before"));
    }

    void cardRestoresAndRuns()
    {
        // The record holds option, keyword and result separated by kFieldSeparator. A newly built
        // card reads it back into its controls.
        SaveSettingValue(kLookupRecordSetting, "1" + kFieldSeparator + "日本" + kFieldSeparator + "old result");
        LookupCard card;
        QVERIFY(card.Op[1]->isChecked());
        QCOMPARE(card.SelectedLookupOption(), 1);
        QCOMPARE(card.SKey->text(), QStringLiteral("日本"));
        QCOMPARE(card.SRes->toPlainText(), QStringLiteral("old result"));

        card.Op[0]->setChecked(true);
        card.SKey->setText("  石家庄 ");
        // Pressing Return in the keyword box starts the look-up. The keyword's surrounding spaces
        // are trimmed before it is stored, as the second card shows.
        QTest::keyClick(card.SKey, Qt::Key_Return);
        QVERIFY(card.SRes->toPlainText().contains("050000"));
        QCOMPARE(card.L2->text(), QStringLiteral("查询结果："));

        // A second card reads the record the first look-up wrote.
        LookupCard again;
        QCOMPARE(again.SKey->text(), QStringLiteral("石家庄"));
        QVERIFY(again.SRes->toPlainText().contains("0311"));
    }

    // A look-up started while a web look-up waits for its page wins: its
    // result stays on the card and is the one remembered.
    void laterCardLookupWins()
    {
        auto server = std::make_unique<testing::LoopbackHttpServer>();
        QVERIFY(server->listen());
        server->serveNothing("/tools/getmobile.asp");
        platform::setSuiteSetting(kLookupHostSetting, server->base());
        LookupCard card;
        card.Op[2]->setChecked(true);
        card.SKey->setText("13800138000");
        QString secondShown;
        // The first RunLookup waits on a page that never comes. The timer can fire only if that
        // wait processes events, and the second look-up runs inside it. Destroying the server then
        // drops the connection so the first call can return. Its late result must not replace the
        // second.
        QTimer::singleShot(300, [&] {
            QCOMPARE(server->hits("/tools/getmobile.asp"), 1);
            card.Op[0]->setChecked(true);
            card.SKey->setText("石家庄");
            card.RunLookup();
            secondShown = card.SRes->toPlainText();
            server.reset(); // the waiting page's connection drops: the first look-up returns
        });
        card.RunLookup();
        QVERIFY(secondShown.contains("050000"));
        QCOMPARE(card.SRes->toPlainText(), secondShown);
        // (the box shows the stored line ends as plain line feeds)
        QCOMPARE(SettingValue(kLookupRecordSetting).replace("\r\n", "\n"),
                 QStringLiteral("0") + kFieldSeparator + QStringLiteral("石家庄") + kFieldSeparator + secondShown);
        QCOMPARE(card.L2->text(), QStringLiteral("查询结果如下："));
    }

    void cardMobileFaultClosesCaption()
    {
        LookupCard card;
        card.Op[2]->setChecked(true);
        // "12a" fails the mobile check. Only the fault message appears and the result box stays
        // empty.
        card.SKey->setText("12a");
        card.RunLookup();
        QCOMPARE(card.L2->text(), QStringLiteral("查询结果如下："));
        QCOMPARE(card.SRes->toPlainText(), QString());
        QCOMPARE(m_messages->texts, QStringList{"手机号码输入错误！"});
    }

private:
    // Both are rebuilt by init and released by cleanup, one pair per test function and data row.
    std::unique_ptr<testing::TempHome> m_home;
    std::unique_ptr<testing::MessageRecorder> m_messages;
};

// QTEST_MAIN gives a full application object, which the widget-based card needs.
QTEST_MAIN(TstLookups)
#include "tst_lookups.moc"
