// enumnames.h — the engine's enums by name in test failures: QCOMPARE finds these toString
// overloads beside the types, so a mismatch prints "Written" and "WriteFailed", not two numbers.
#pragma once

#include <QtTest>

#include "conversion/batchsettings.h"
#include "conversion/conversion.h"
#include "effects/filtertable.h"

namespace quirn {

namespace enumnames {
inline char* named(const char* name, int value)
{
    return name ? qstrdup(name) : QTest::toString(QByteArray("value ") + QByteArray::number(value));
}
} // namespace enumnames

inline char* toString(Filter filter)
{
    return enumnames::named(isFilter(filter) ? filterRow(filter).terminalName : nullptr, int(filter));
}

inline char* toString(Outcome outcome)
{
    const char* name = nullptr;
    switch (outcome) {
    case Outcome::Written: name = "Written"; break;
    case Outcome::Skipped: name = "Skipped"; break;
    case Outcome::NoRule: name = "NoRule"; break;
    case Outcome::Missing: name = "Missing"; break;
    case Outcome::Unreadable: name = "Unreadable"; break;
    case Outcome::WriteFailed: name = "WriteFailed"; break;
    case Outcome::BadTitle: name = "BadTitle"; break;
    default: break;
    }
    return enumnames::named(name, int(outcome));
}

inline char* toString(ExistingPolicy policy)
{
    const char* name = nullptr;
    switch (policy) {
    case ExistingPolicy::Overwrite: name = "Overwrite"; break;
    case ExistingPolicy::Rename: name = "Rename"; break;
    case ExistingPolicy::Skip: name = "Skip"; break;
    default: break;
    }
    return enumnames::named(name, int(policy));
}

} // namespace quirn
