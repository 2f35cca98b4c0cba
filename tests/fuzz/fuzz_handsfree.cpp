// libFuzzer target: any bytes as a phone's side of the hands-free dialogue,
// cut into reads at the zero bytes, with a dial once the connection is ready.
// Nothing crashes, the indicators stay within their bounds, and only the
// commands of the dialogue are ever sent.

#include "dialing/HandsFreeDialogue.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte as our features, three-way calling and codecs among them.
    HandsFreeDialogue dialogue(size > 0 ? data[0] : 0);
    bool malformed = false;
    QObject::connect(&dialogue, &HandsFreeDialogue::send, &dialogue,
                     [&malformed](const QByteArray& bytes) {
                         malformed = malformed || !bytes.startsWith("AT") ||
                                     !bytes.endsWith('\r') || bytes.count('\r') != 1;
                     });
    dialogue.start();
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QByteArray& read : input.split('\0')) {
        dialogue.receive(read);
        if (dialogue.isReady() && !dialogue.awaitingAnswer())
            (void)dialogue.dial(QStringLiteral("+4930123#"));
        else if (dialogue.awaitingAnswer() && read.size() % 7 == 3)
            (void)dialogue.hangUp();
    }
    dialogue.timedOut();
    dialogue.linkClosed();
    const QList<QByteArray> names = dialogue.indicatorNames();
    if (malformed || names.size() > HandsFreeDialogue::MaxIndicators)
        std::abort();
    for (const QByteArray& name : names) {
        if (name.size() > HandsFreeDialogue::MaxIndicatorName)
            std::abort();
    }
    return 0;
}
