// The connection string names the backend and where its data lives. Without a setting it is the embedded
// database, rebuilt from the application directory for every operation, so moving the program and its
// database together keeps working. An office that shares one PostgreSQL server names it with --database,
// PELLORIN_DATABASE or a Pellorin.ini in the application directory.
#pragma once

#include <QString>
#include <QStringList>

namespace data {

struct ConnectionSettings {
    QString provider;   // "SQLite" (embedded default) or "PostgreSQL"
    QString dataSource; // database file for SQLite
    // PostgreSQL: empty parts are left to libpq's defaults (PGHOST, ~/.pgpass and the like).
    QString host;
    int port = -1;
    QString database;
    QString user;
    QString password;
    QStringList options; // further "key=value" libpq settings (sslmode=require, ...)

    bool isPostgres() const;
};

// The connection string in use: the one given with --database (setConfiguredConnectionString), else
// PELLORIN_DATABASE, else "ConnectionString=" of Pellorin.ini in the application directory, else
// "Provider=SQLite;Data Source=<application directory>/Pellorin.db;".
QString connectionString();
QString connectionStringFor(const QString& applicationDirectory);
void setConfiguredConnectionString(const QString& connection);

// Reads "Key=Value;" pairs (values may be quoted to hold ';'); keys compare without regard to case.
// Also takes a libpq URI "postgresql://user:password@host:port/database?sslmode=require". Throws AppError
// when no provider is named or a key is not known.
ConnectionSettings parseConnectionString(const QString& connection);

// The string with its password left out, for messages.
QString withoutPassword(const QString& connection);

} // namespace data
