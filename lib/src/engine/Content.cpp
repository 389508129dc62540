// Name order and table search of the content tables.
#include <vrex/Content.h>

#include <cstring>

// Bytes compare as signed char, so bytes of 128 and up sort before ASCII ones; a prefix sorts
// first, so "ab" comes before "abc".
int compareNames(const char* name, vrex::StringRef key)
{
    const unsigned long nameLength = std::strlen(name);
    const unsigned long common = nameLength < key.length ? nameLength : key.length;
    for (unsigned long i = 0; i < common; ++i) {
        const signed char a = static_cast<signed char>(name[i]);
        const signed char b = static_cast<signed char>(key.data[i]);
        if (a != b)
            return a < b ? -1 : 1;
    }
    if (nameLength == key.length)
        return 0;
    return nameLength < key.length ? -1 : 1;
}

namespace {

// Lower bound by bisection, then an exact match test; -1 when absent.
template <class Row>
int findRow(const Row* rows, int count, vrex::StringRef key)
{
    if (rows == nullptr || count <= 0)
        return -1;
    int lo = 0;
    int hi = count;
    // Rows must be sorted in compareNames order. For rows "a" and "c" with key "b", mid goes 1, 0,
    // 1, and "c" then fails the match.
    int mid = hi / 2;
    while (lo < hi) {
        if (compareNames(rows[mid].name, key) < 0)
            lo = mid + 1;
        else
            hi = mid;
        mid = lo + (hi - lo) / 2;
    }
    // Every row before mid is less than key, so only a greater or missing row means absent; among
    // duplicates the first one is found.
    if (mid == count || compareNames(rows[mid].name, key) > 0)
        return -1;
    return mid;
}

} // namespace

int findClass(const ClassDesc* classes, int count, vrex::StringRef key)
{
    return findRow(classes, count, key);
}

int findAttributeDesc(const AttributeDesc* attributes, int count, vrex::StringRef key)
{
    return findRow(attributes, count, key);
}
