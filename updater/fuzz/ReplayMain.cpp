// Runs the fuzz harness once over every file named on the command line (folders: every
// file inside), for compilers without libFuzzer.
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// Returns false only when the file cannot be opened. The harness's result is ignored, because a
// failed check there aborts the process.
bool replay(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return false;
    }
    const QByteArray data = file.readAll();
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()));
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    int inputs = 0;
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        // A path that does not exist is no folder either, so it goes to replay, which reports it
        // and ends the run.
        if (!QFileInfo(path).isDir()) {
            if (!replay(path)) {
                return 1;
            }
            ++inputs;
            continue;
        }
        QDirIterator files(path, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            if (!replay(files.next())) {
                return 1;
            }
            ++inputs;
        }
    }
    std::printf("replayed %d inputs\n", inputs);
    // A run without inputs fails, so an empty folder cannot pass for a successful replay.
    return inputs > 0 ? 0 : 1;
}
