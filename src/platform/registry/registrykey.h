// Key path and name matching shared by the registry backends.
#pragma once

#include "platform/registry/registrystore.h"

#include <QString>

namespace RegistryKey
{

// Backslash-separated path with empty parts dropped ("\a\\b\" -> "a\b"); the
// empty path is the root itself.
QString normalizedPath(const QString &keyPath);

// The form two spellings share when they name the same key or value. Full
// Unicode case folding, so "Ä" and "ä" match as well as "A" and "a".
QString matchKey(const QString &text);

// Every ancestor of a normalized path, then the path itself ("a\b" -> "a", "a\b").
QStringList pathAndAncestors(const QString &normalizedPath);

// The four little-endian bytes of a dword value and back.
QByteArray dwordBytes(quint32 value);
quint32 dwordFromBytes(const QByteArray &bytes);

[[noreturn]] void throwWrongType(const QString &name, RegistryValueType wanted);

} // namespace RegistryKey
