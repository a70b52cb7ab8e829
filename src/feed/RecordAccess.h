#pragma once
// Reads of wire records through their properties (every record is a QObject
// whose Q_PROPERTYs carry the wire members). A missing member or nested record
// reads as the empty value, so a post without counts shows 0 instead of failing.

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

namespace zupo::Record {

QVariant Value(const QObject *record, const char *name);
QString Str(const QObject *record, const char *name);
bool Bool(const QObject *record, const char *name);
qint64 Int64(const QObject *record, const char *name);
double Double(const QObject *record, const char *name);
QDateTime Date(const QObject *record, const char *name);
QObject *Obj(const QObject *record, const char *name);
QList<QObject *> List(const QObject *record, const char *name);
// Stores a value into a record's property (the data-consistency replay, caption edits).
bool Set(QObject *record, const char *name, const QVariant &value);

} // namespace zupo::Record
