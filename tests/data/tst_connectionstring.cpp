// Connection strings: what each form names, passwords kept out of messages, and where the program takes
// the string from (--database before PELLORIN_DATABASE before Pellorin.ini before the embedded file).
#include "../support/errorof.h"
#include "../support/testappdir.h"
#include "../support/testfiles.h"

#include "app/apperror.h"
#include "data/connectionstring.h"

#include <QFile>
#include <QtTest>

class TestConnectionString : public QObject {
    Q_OBJECT
private slots:
    void parsesEachForm_data();
    void parsesEachForm();
    void refusesWhatCannotBeUsed_data();
    void refusesWhatCannotBeUsed();
    void messagesHideThePassword();
    void settingsAreTakenInOrder();
};

void TestConnectionString::parsesEachForm_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected"); // provider, host, port, database, user, password, options
    QTest::newRow("keys")
        << "Provider=PostgreSQL;Host=db.office;Port=5433;Database=staff;User ID=ann;Password=pw;"
        << QStringList{"PostgreSQL", "db.office", "5433", "staff", "ann", "pw", ""};
    QTest::newRow("other spellings, blanks, case")
        << " provider = postgresql ; SERVER=h ; Initial Catalog=d; uid=u; pwd=p"
        << QStringList{"postgresql", "h", "-1", "d", "u", "p", ""};
    QTest::newRow("quoted password with ; and doubled quote")
        << "Provider=PostgreSQL;Host=h;Password=\"a;b\"\"c\";Database=d"
        << QStringList{"PostgreSQL", "h", "-1", "d", "", "a;b\"c", ""};
    QTest::newRow("no password: libpq's password file")
        << "Provider=PostgreSQL;Host=h;User ID=u" << QStringList{"PostgreSQL", "h", "-1", "", "u", "", ""};
    QTest::newRow("libpq setting passed on")
        << "Provider=PostgreSQL;Host=h;sslmode=require"
        << QStringList{"PostgreSQL", "h", "-1", "", "", "", "sslmode=require"};
    QTest::newRow("uri") << "postgresql://ann:p%40ss@db.office:5433/staff?sslmode=require"
                         << QStringList{"PostgreSQL", "db.office", "5433",           "staff",
                                        "ann",        "p@ss",      "sslmode=require"};
}

void TestConnectionString::parsesEachForm() {
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    const data::ConnectionSettings s = data::parseConnectionString(text);
    QCOMPARE((QStringList{s.provider, s.host, QString::number(s.port), s.database, s.user, s.password,
                          s.options.join(u' ')}),
             expected);
    QVERIFY(s.isPostgres());
}

void TestConnectionString::refusesWhatCannotBeUsed_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("no provider") << QString("Host=h;Database=d") << "names no provider";
    QTest::newRow("bad port") << QString("Provider=PostgreSQL;Host=h;Port=54x;Password=secret")
                              << "not a port number";
    QTest::newRow("bad uri") << QString("postgresql://") << "not a valid postgresql:// address";
}

void TestConnectionString::refusesWhatCannotBeUsed() {
    QFETCH(QString, text);
    QFETCH(QString, message);
    const QString error = errorOf([&] { data::parseConnectionString(text); });
    QVERIFY2(error.contains(message) && !error.contains("secret"), qPrintable(error));
}

void TestConnectionString::messagesHideThePassword() {
    QCOMPARE(data::withoutPassword("Provider=PostgreSQL;Host=h;Password=\"x;y\";User ID=u"),
             QStringLiteral("Provider=PostgreSQL;Host=h;Password=***;User ID=u;"));
    QCOMPARE(data::withoutPassword("postgresql://u:secret@h/d"), QStringLiteral("postgresql://u:***@h/d"));
}

void TestConnectionString::settingsAreTakenInOrder() {
    TestAppDir dir;
    const QByteArray server = qgetenv("PELLORIN_DATABASE");
    const auto restore = qScopeGuard([&] {
        data::setConfiguredConnectionString(QString());
        server.isEmpty() ? qunsetenv("PELLORIN_DATABASE") : qputenv("PELLORIN_DATABASE", server);
    });
    qunsetenv("PELLORIN_DATABASE");
    QCOMPARE(data::connectionString(),
             QStringLiteral("Provider=SQLite;Data Source=%1/Pellorin.db;").arg(dir.path()));
    QCOMPARE(data::parseConnectionString(data::connectionString()).dataSource, dir.file("Pellorin.db"));
    writeTestFile(dir.file("Pellorin.ini"),
                  "; shared server\n[Database]\nConnectionString=\"Provider=PostgreSQL;Host=ini;\"\n");
    QCOMPARE(data::connectionString(), QStringLiteral("Provider=PostgreSQL;Host=ini;"));
    qputenv("PELLORIN_DATABASE", "Provider=PostgreSQL;Host=env;");
    QCOMPARE(data::connectionString(), QStringLiteral("Provider=PostgreSQL;Host=env;"));
    data::setConfiguredConnectionString("postgresql://option/d");
    QCOMPARE(data::connectionString(), QStringLiteral("postgresql://option/d"));
}

QTEST_GUILESS_MAIN(TestConnectionString)
#include "tst_connectionstring.moc"
