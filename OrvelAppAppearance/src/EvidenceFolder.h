#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace OrvelAppAppearance {

// The audit's evidence folder, as an absolute path: the "--evidence-dir" value, made with its
// parents, or else "/tmp/orvel-appearance-audit-<pid>". That default name is guessable, so it
// is made owner-only, and one found there already is taken only when it is a real folder of
// this user that nobody else may write to. Throws std::runtime_error with the message.
QString prepareEvidenceFolder(const QStringList& arguments, qint64 processIdentifier);

// The path of a file to write in the folder. A link standing at that name is removed first,
// so the writer replaces it instead of following it.
QString evidenceFile(const QString& folder, const QString& name);

// Writes the bytes to the file in one piece: a reader sees the old file or the new one.
void writeEvidenceFile(const QString& path, const QByteArray& bytes);

}  // namespace OrvelAppAppearance
