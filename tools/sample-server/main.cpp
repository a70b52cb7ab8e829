// zupo-sample-server: a local stand-in for the Zupo web API and media-upload
// host, with sample data, for the tests and for running the app offline.

#include "FacebookStandIn.h"
#include "KwazoStandIn.h"
#include "QuitOnSignal.h"
#include "Server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstdio>

using namespace zupo::sample;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zupo-sample-server"));
    // A signal then ends the event loop instead of the process, so main returns and the destructor
    // of scratch removes its folder. Without it the server still runs.
    if (!QuitOnTerminationSignals(&app)) std::fprintf(stderr, "cannot watch for SIGTERM: a stop by signal leaves the scratch folder\n");

    QCommandLineParser args;
    args.setApplicationDescription(QStringLiteral(
        "A local Zupo web API with sample data. Listens on 127.0.0.1 only."));
    args.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port to listen on (0: a free one)."),
                                  QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption data(QStringLiteral("data"),
                                  QStringLiteral("Keep the state and uploads in DIR, so they survive a restart."),
                                  QStringLiteral("DIR"));
    const QCommandLineOption media(QStringLiteral("media-dir"),
                                   QStringLiteral("Folder of the generated sample clips, thumbnails and avatars."),
                                   QStringLiteral("DIR"));
    const QCommandLineOption posts(QStringLiteral("posts"),
                                   QStringLiteral("How many posts the sample data has (default: one per clip, 60)."),
                                   QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption requestLog(QStringLiteral("request-log"),
                                        QStringLiteral("Append one line per request to FILE: method, target with "
                                                       "query, the body of POST /loops and the form bodies of complaints, bulk follows and "
                                                       "address-book uploads."),
                                        QStringLiteral("FILE"));
    const QCommandLineOption nextAfter(QStringLiteral("next-after"),
                                       QStringLiteral("Seconds a loop report's reply asks the client to wait (default 30)."),
                                       QStringLiteral("SECONDS"), QStringLiteral("30"));
    const QCommandLineOption requestNotes(QStringLiteral("request-log-notes"),
                                          QStringLiteral("Add to each request-log line whose session came (the user "
                                                         "name, never the key) and whether X-Zupo-Polling came."));
    const QCommandLineOption activities(QStringLiteral("activities"),
                                        QStringLiteral("How many more activities ann has, older than the sample ones (default 0)."),
                                        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption manyComments(QStringLiteral("many-comments"),
                                          QStringLiteral("Give the newest post N more comments, older than its others (default 0)."),
                                          QStringLiteral("N"), QStringLiteral("0"));
    // The default is read from Api::MaxVideoBytes, so this must stay ahead of the assignment below
    // that replaces it.
    const QCommandLineOption maxVideoBytes(QStringLiteral("max-video-bytes"),
                                           QStringLiteral("Largest video upload accepted, in bytes (default 67108864, 64 MiB)."),
                                           QStringLiteral("N"), QString::number(Api::MaxVideoBytes));
    args.addOptions({port, data, media, posts, activities, requestLog, requestNotes, nextAfter, manyComments, maxVideoBytes});
    // Does not return for --help or an unknown option: Qt prints its text and exits the program
    // itself.
    args.process(app);
    if (!args.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "unexpected argument %s\n", qPrintable(args.positionalArguments().first()));
        return 2;
    }
    bool portOk = false;
    // toUInt refuses a minus sign, an empty text and trailing letters, so only the upper bound is
    // left to test. The value is narrowed to quint16 later, where 65536 would turn into 0.
    const uint portNumber = args.value(port).toUInt(&portOk);
    if (!portOk || portNumber > 65535) {
        std::fprintf(stderr, "--port needs a number from 0 to 65535\n");
        return 2;
    }

    bool postsOk = false;
    // 0 is allowed and reaches Seed as "one post per clip".
    const int postCount = args.value(posts).toInt(&postsOk);
    if (!postsOk || postCount < 0 || postCount > 100000) {
        std::fprintf(stderr, "--posts needs a number from 0 to 100000\n");
        return 2;
    }
    bool activitiesOk = false;
    const int activityCount = args.value(activities).toInt(&activitiesOk);
    if (!activitiesOk || activityCount < 0 || activityCount > 100000) {
        std::fprintf(stderr, "--activities needs a number from 0 to 100000\n");
        return 2;
    }
    bool nextAfterOk = false;
    const int nextAfterSeconds = args.value(nextAfter).toInt(&nextAfterOk);
    if (!nextAfterOk || nextAfterSeconds < 1 || nextAfterSeconds > 86400) {
        std::fprintf(stderr, "--next-after needs a number of seconds from 1 to 86400\n");
        return 2;
    }

    bool commentsOk = false;
    const int extraComments = args.value(manyComments).toInt(&commentsOk);
    if (!commentsOk || extraComments < 0 || extraComments > 100000) {
        std::fprintf(stderr, "--many-comments needs a number from 0 to 100000\n");
        return 2;
    }

    bool maxVideoOk = false;
    const qint64 maxVideo = args.value(maxVideoBytes).toLongLong(&maxVideoOk);
    // the server holds a whole request in memory: at most 2 GiB
    if (!maxVideoOk || maxVideo < 1 || maxVideo > (qint64(1) << 31)) {
        std::fprintf(stderr, "--max-video-bytes needs a number from 1 to 2147483648\n");
        return 2;
    }
    // Set before the server is created, so the limit is in place by the first request.
    Api::MaxVideoBytes = maxVideo;

    // Without --media-dir the folder is looked for next to the program's own folder: a program in
    // /x/bin uses /x/sample-media. It does not depend on the working directory.
    const QString mediaDir = args.isSet(media)
                                 ? QDir(args.value(media)).absolutePath()
                                 : QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../sample-media")).absolutePath();
    // The first clip stands for the whole folder; the others are not checked here.
    if (!QFile::exists(mediaDir + QStringLiteral("/clips/clip-00.mp4"))) {
        std::fprintf(stderr, "no sample clips in %s (the build makes them; or give --media-dir)\n", qPrintable(mediaDir));
        return 1;
    }

    Store store;
    QString stateFile;
    // Must come before folders, which takes its path. It is created even when --data is given, and
    // its folder is deleted when main returns.
    QTemporaryDir scratch; // uploads of a run without --data
    Folders folders{mediaDir, scratch.path() + QStringLiteral("/uploads")};
    if (args.isSet(data)) {
        const QString dir = QDir(args.value(data)).absolutePath();
        if (!QDir().mkpath(dir)) {
            std::fprintf(stderr, "cannot create %s\n", qPrintable(dir));
            return 1;
        }
        folders.Uploads = dir + QStringLiteral("/uploads");
        stateFile = dir + QStringLiteral("/state.json");
        // A state file that does not exist yet is the normal first run: open fails, the store
        // stays empty and is seeded below.
        QFile file(stateFile);
        if (file.open(QIODevice::ReadOnly)) {
            QJsonParseError err{};
            const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &err);
            // If the file holds valid JSON that is not an object, doc.object() is empty, and
            // FromJson refuses it for lack of the format text.
            if (err.error != QJsonParseError::NoError || !store.FromJson(doc.object())) {
                // keep the unreadable file for a look, start again from the sample data
                const QString aside = stateFile + QStringLiteral(".unreadable");
                // QFile::rename does not replace an existing file, so an older copy has to go
                // first. The file is closed before the move because some platforms will not rename
                // an open one.
                QFile::remove(aside);
                file.close();
                QFile::rename(stateFile, aside);
                std::fprintf(stderr, "%s is not a state this server wrote; moved to %s, starting afresh\n",
                             qPrintable(stateFile), qPrintable(aside));
            }
        }
    }
    // Users loaded from --data skip this block, so --posts, --activities and --many-comments have
    // an effect only when the sample data is made anew.
    if (store.users.isEmpty()) {
        store.Seed(MediaCounts{ZUPO_SAMPLE_CLIPS, ZUPO_SAMPLE_AVATARS, ZUPO_SAMPLE_CHANNELS}, postCount, activityCount);
        if (extraComments > 0 && !store.posts.isEmpty()) {
            // Starts from the lowest id and moves on only for a strictly later date, so among
            // posts with the same date the lowest id is kept. firstKey needs a map that is not
            // empty, hence the test above.
            qint64 newest = store.posts.firstKey();
            for (auto it = store.posts.begin(); it != store.posts.end(); ++it)
                if (FromIso(it->value(QStringLiteral("created"))) > FromIso(store.posts[newest][QStringLiteral("created")]))
                    newest = it.key();
            store.AddSampleComments(newest, extraComments);
        }
    }
    // Needed for both choices: the temporary folder exists already, but its uploads folder does
    // not.
    QDir().mkpath(folders.Uploads);

    // The log and the other settings are applied before Listen, so they hold from the first
    // request on.
    Server server(store, folders, stateFile);
    server.SetNextAfter(nextAfterSeconds);
    server.SetRequestLogNotes(args.isSet(requestNotes));
    if (args.isSet(requestLog) && !server.SetRequestLog(args.value(requestLog))) {
        std::fprintf(stderr, "cannot write the request log %s\n", qPrintable(args.value(requestLog)));
        return 1;
    }
    if (!server.Listen(quint16(portNumber))) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%u\n", portNumber);
        return 1;
    }
    // A start that could not get its port has returned by now, so it does not reach this Save.
    server.Save();
    // The services beside the Zupo API, each on a listener of its own; their
    // lines come before the server's own, so a reader of that line has them.
    const auto log = [&server](const QByteArray &line) { server.LogRequest(line); };
    KwazoStandIn kwazo(store, log);
    FacebookStandIn facebook(log);
    // The casts give both list entries the same type, which a braced list in a for loop needs.
    // Each Listen takes a free port, so the address printed below is the only way for a caller to
    // learn it.
    for (StandIn *standIn : {static_cast<StandIn *>(&kwazo), static_cast<StandIn *>(&facebook)}) {
        if (!standIn->Listen()) {
            std::fprintf(stderr, "cannot listen for the %s stand-in on 127.0.0.1\n", qPrintable(standIn->Name()));
            return 1;
        }
        std::printf("%s stand-in listening on %s\n", qPrintable(standIn->Name()), qPrintable(standIn->BaseUrl()));
    }
    std::printf("zupo-sample-server listening on %s\n", qPrintable(server.BaseUrl()));
    // Output to a pipe is held in a buffer, and exec does not return until the server quits;
    // without the flush a program waiting for these lines would wait for good.
    std::fflush(stdout);
    return app.exec();
}
