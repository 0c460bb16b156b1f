#include "file_ops.h"

#include <QFile>
#include <cstdio>
#include <unistd.h>

namespace korvalen {

bool MoveFileReplace(const QString& from, const QString& to) {
  return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool DeleteFile(const QString& path) { return ::unlink(QFile::encodeName(path).constData()) == 0; }

QString JoinPath(const QString& folder, const QString& name) { return folder + u'/' + name; }

}  // namespace korvalen
