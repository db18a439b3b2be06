// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/config.h"

#include <cstring>

#include "platform/dos/dos_crt.h"

using vpc::dosFscanf;

namespace {

// Copies a word into a fixed field, cut to fit.
void copyField(char *dst, std::size_t size, const char *src) {
    std::size_t n = std::strlen(src);
    if (n > size - 1) n = size - 1;
    std::memcpy(dst, src, n);
    dst[n] = 0;
}

}  // namespace

void ScanPlayerConfig(std::FILE *f, Config *c) {
    // Names are read with a width so a long word cannot run past its field.
    dosFscanf(f, "%*s %*s");
    dosFscanf(f, "%*s %hd %2s", &c->Processor, c->Bus);
    dosFscanf(f, "%*s %*s");
    dosFscanf(f, "%*s %*d");
    dosFscanf(f, "%*s %c", &c->CDDrive);
    dosFscanf(f, "%*s %*d");
    dosFscanf(f, "%*s %*d");
    dosFscanf(f, "%*s %hd %hd %hd %hd %hd", &c->JoyEnable, &c->x1, &c->x2, &c->y1, &c->y2);
    dosFscanf(f, "%*s %hd", &c->MPEGEnable);
    dosFscanf(f, "%*s %hd %31s ID: %hx P: %hx I: %hd D: %hd", &c->DigiEnable, c->d_name,
              reinterpret_cast<unsigned short *>(&c->d_id),
              reinterpret_cast<unsigned short *>(&c->d_port), &c->d_irq, &c->d_dma);
    dosFscanf(f, "%*s %hd %31s ID: %hx P: %hx I: %hd", &c->MidiEnable, c->m_name,
              reinterpret_cast<unsigned short *>(&c->m_id),
              reinterpret_cast<unsigned short *>(&c->m_port), &c->m_irq);
    dosFscanf(f, "%*s %hd", &c->Clone);
}

void ScanInstallerConfig(std::FILE *f, CfgSettings *s) {
    char word[32] = "", label[32] = "";
    short num = 0;
    unsigned short hex = 0;

    // Product label, product word, processor label, generation, class word.
    word[0] = 0;
    if (dosFscanf(f, "%31s %31s %31s %hd %31s", label, label, label, &num, word) >= 4)
        s->processor = num;
    if (word[0] == 'S' && s->processor == 486) {
        copyField(s->processorClass, sizeof s->processorClass, "486 SX");
    } else if (word[0] == 'D' && s->processor == 486) {
        copyField(s->processorClass, sizeof s->processorClass, "486 DX");
    } else {
        copyField(s->processorClass, sizeof s->processorClass, "Unknown");
    }

    word[0] = 0;
    dosFscanf(f, "%31s %31s", label, word);
    if (word[0] == 'V')
        copyField(s->videoAdapter, sizeof s->videoAdapter, "VGA_or_better");
    else if (word[0] == 'S' || word[0] == 'M')
        copyField(s->videoAdapter, sizeof s->videoAdapter, "SuperVGA");

    if (dosFscanf(f, "%31s %hd", label, &num) == 2) s->videoSpeed = num;
    word[0] = 0;
    if (dosFscanf(f, "%31s %31s", label, word) == 2)
        s->cdDrive = static_cast<std::int16_t>(word[0] - 'A');
    if (dosFscanf(f, "%31s %hd", label, &num) == 2) s->cdSpeed = num;
    dosFscanf(f, "%31s %*d", label);  // the DOS version is measured afresh

    short x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    int n = dosFscanf(f, "%31s %*d %hd %hd %hd %hd", label, &x1, &x2, &y1, &y2);
    if (n >= 2) s->x1 = x1;
    if (n >= 3) s->x2 = x2;
    if (n >= 4) s->y1 = y1;
    if (n >= 5) s->y2 = y2;
    if (dosFscanf(f, "%31s %hd", label, &num) == 2) s->mpeg = num;

    // Digital sound: the flag follows from the name.
    word[0] = 0;
    n = dosFscanf(f, "%31s %hd %31s", label, &num, word);
    if (n == 3) {
        copyField(s->digiName, sizeof s->digiName, word);
        s->digiEnable = std::strcmp(word, "NULL") == 0 ? 0 : 1;
    }
    if (dosFscanf(f, "%31s %hx", label, &hex) == 2) s->digiId = hex;
    if (dosFscanf(f, "%31s %hx", label, &hex) == 2) s->digiPort = hex;
    if (dosFscanf(f, "%31s %hd", label, &num) == 2) s->digiIrq = num;
    if (dosFscanf(f, "%31s %hd", label, &num) == 2) s->digiDma = num;

    // MIDI: the kind follows from the name.
    word[0] = 0;
    unsigned short id = 0, port = 0;
    n = dosFscanf(f, "%31s %*d %31s %*s %hx %*s %hx", label, word, &id, &port);
    if (n >= 2) {
        copyField(s->midiName, sizeof s->midiName, word);
        if (n >= 3) s->midiId = id;
        if (std::strcmp(word, "NULL") == 0) {
            s->midiKind = 0;
            s->midiId = 0;
            s->fmPort = 0x388;
            s->mpuPort = 0x330;
        } else if (std::strcmp(word, "FM") == 0) {
            s->midiKind = 1;
            if (n >= 4) s->fmPort = port;
            s->mpuPort = 0x330;
        } else {
            s->midiKind = 2;
            if (n >= 4) s->mpuPort = port;
            s->fmPort = 0x388;
        }
    }
    if (dosFscanf(f, "%31s %hd", label, &num) == 2) s->midiIrq = num;
    if (dosFscanf(f, "%31s %hd", label, &num) == 2) s->clone = num;
}

int ReadInstallerConfig(const char *name, CfgSettings *s) {
    std::FILE *f = vpc::dosFopen(name, "r+t");
    if (!f) return 0;
    ScanInstallerConfig(f, s);
    vpc::dosFclose(f);
    return 1;
}

void PrintInstallerConfig(std::FILE *f, const CfgSettings *s) {
    using vpc::dosFprintf;
    dosFprintf(f, "\n[PRODUCT]         TORVANEX");
    dosFprintf(f, "\n[PROCESSOR]       %s", s->processorClass);
    dosFprintf(f, "\n[VIDEO_ADAP]      %s", s->videoAdapter);
    dosFprintf(f, "\n[VIDEO_SPEED]     %d", s->videoSpeed);
    dosFprintf(f, "\n[CD_LETTER]       %c", static_cast<char>('A' + s->cdDrive));
    dosFprintf(f, "\n[CD_SPEED]        %d", s->cdSpeed);
    dosFprintf(f, "\n[DOS_VSN]         %d", s->dosVersion);
    if (static_cast<std::uint16_t>(s->x1 + s->x2 + s->y1 + s->y2) != 0)
        dosFprintf(f, "\n[JOYSTICK]        1 %d %d %d %d", s->x1, s->x2, s->y1, s->y2);
    else
        dosFprintf(f, "\n[JOYSTICK]        0 0 0 0 0");
    dosFprintf(f, "\n[MPEG]            %d", s->mpeg);
    if (!s->digiEnable)
        dosFprintf(f, "\n[DIGITAL]         0 NULL ID: 0  P: 0  I: 0  D: 0");
    else if (s->digiId == 0)
        dosFprintf(f, "\n[DIGITAL]         1 %s ID: 0  P: 0  I: 0  D: 0", s->digiName);
    else
        dosFprintf(f, "\n[DIGITAL]         1 %s ID: %X   P: %X   I: %d   D: %d", s->digiName,
                   s->digiId, s->digiPort, s->digiIrq, s->digiDma);
    dosFprintf(f, "\n[MIDI]            %d %s ID: %X ", s->midiKind, s->midiName, s->midiId);
    if (s->midiKind == 0)
        dosFprintf(f, "P: 0  I: 0");
    else if (s->midiKind == 1)
        dosFprintf(f, "P: %X  I: 0", s->fmPort);
    else
        dosFprintf(f, "P: %X  I: %d", s->mpuPort, s->midiIrq);
    dosFprintf(f, "\n[CLONE]           %d", s->clone);
}

int WriteInstallerConfig(const char *name, const CfgSettings *s) {
    std::FILE *f = vpc::dosFopenReplacing(name, "wt");
    if (!f) return -1;
    PrintInstallerConfig(f, s);
    return vpc::dosFclose(f) == 0 ? 0 : -1;
}
