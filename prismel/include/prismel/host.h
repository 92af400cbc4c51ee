/* The host interface of the PRISMEL plug-in: the records that pass between a host editor and the
 * plug-in, the editor-control commands, the editor events, the five exports and one optional one.
 *
 * Every record is counted in words, pointers included. A word is one pointer-sized integer, so on
 * a 32-bit build the byte offsets are those the host was written against (modulePath at 4,
 * editorControl at 264), and on a 64-bit build every word is 8 bytes. Lines and columns count
 * from 0. */
#ifndef PRISMEL_HOST_H
#define PRISMEL_HOST_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef intptr_t HostWord;

/* The host's callback. editorHandle is the first argument of the ProcessEditorEvent call in
 * progress, passed back unchanged; the result is nonzero for success. */
typedef int (*EditorControl)(void *editorHandle, int command, void *param);

enum EditorCommand {
  CmdGetLine = 1, /* param LineRequest; result 0 means no such line */
  CmdGetView = 2, /* param EditorView; result ignored */
  CmdAddColor = 3 /* param ColorRequest; result ignored */
};

enum EditorEvent {
  EventIgnored = 1, /* nothing to do */
  EventClose = 3    /* param points to the editorId word of an editor that goes away */
  /* any other number: the window may have changed; re-read the view and repaint */
};

/* Given once to SetStartupInfo; stays valid until ExitKESTREL. */
typedef struct HostStartupInfo {
  HostWord reserved0;
  char modulePath[260]; /* NUL-terminated path of the plug-in module */
  EditorControl editorControl;
} HostStartupInfo;

/* CmdGetLine: the host sets text and length for line lineNumber. The text need not end in NUL
 * and stays readable until the event in progress returns. */
typedef struct LineRequest {
  HostWord lineNumber;
  const char *text; /* set to null before the call */
  HostWord reserved2;
  HostWord length;
  HostWord reserved4;
  HostWord reserved5;
} LineRequest;

/* CmdGetView: filled by the host. */
typedef struct EditorView {
  HostWord editorId;
  const char *fileName;
  HostWord windowWidth;
  HostWord windowHeight;
  HostWord reserved4;
  HostWord cursorLine;
  HostWord cursorColumn;
  HostWord reserved7;
  HostWord topLine;
  HostWord leftColumn;
  HostWord reserved10[10];
} EditorView;

/* CmdAddColor: startColumn -1 removes every colour of the line (other fields meaningless); else
 * columns startColumn to endColumn (inclusive) get attribute, a later request showing over an
 * earlier one. attribute: foreground 0-15 in the low nibble, background 0-15 in the high one. */
typedef struct ColorRequest {
  HostWord lineNumber;
  HostWord reserved1;
  HostWord startColumn;
  HostWord endColumn;
  HostWord attribute;
} ColorRequest;

#if defined(__cplusplus)
#define PRISMEL_STATIC_ASSERT(c, m) static_assert(c, m)
#else
#define PRISMEL_STATIC_ASSERT(c, m) _Static_assert(c, m)
#endif

PRISMEL_STATIC_ASSERT(sizeof(LineRequest) == 6 * sizeof(HostWord), "LineRequest is 6 words");
PRISMEL_STATIC_ASSERT(sizeof(EditorView) == 20 * sizeof(HostWord), "EditorView is 20 words");
PRISMEL_STATIC_ASSERT(sizeof(ColorRequest) == 5 * sizeof(HostWord), "ColorRequest is 5 words");
#if INTPTR_MAX == INT32_MAX
PRISMEL_STATIC_ASSERT(offsetof(HostStartupInfo, modulePath) == 4, "modulePath at byte 4");
PRISMEL_STATIC_ASSERT(offsetof(HostStartupInfo, editorControl) == 264, "editorControl at byte 264");
PRISMEL_STATIC_ASSERT(sizeof(HostStartupInfo) == 268, "HostStartupInfo is 268 bytes");
PRISMEL_STATIC_ASSERT(offsetof(LineRequest, length) == 12, "length is word 3");
PRISMEL_STATIC_ASSERT(offsetof(EditorView, cursorLine) == 20, "cursorLine is word 5");
PRISMEL_STATIC_ASSERT(offsetof(EditorView, leftColumn) == 36, "leftColumn is word 9");
PRISMEL_STATIC_ASSERT(offsetof(EditorView, topLine) == 32, "topLine is word 8");
PRISMEL_STATIC_ASSERT(offsetof(ColorRequest, attribute) == 16, "attribute is word 4");
#endif

#if defined(PRISMEL_BUILDING_PLUGIN)
#define PRISMEL_EXPORT __attribute__((visibility("default")))
#else
#define PRISMEL_EXPORT
#endif

/* The five exports. All results are 0 except ProcessEditorEvent's: 1 after a repaint, else 0. */
PRISMEL_EXPORT int SetStartupInfo(const HostStartupInfo *info);
PRISMEL_EXPORT int OpenPlugin(void);
PRISMEL_EXPORT int ClosePlugin(void);
PRISMEL_EXPORT int ProcessEditorEvent(void *editorHandle, int event, void *param);
PRISMEL_EXPORT int ExitKESTREL(void);

/* Function-pointer types for hosts that load the plug-in with dlopen. */
typedef int (*SetStartupInfoFn)(const HostStartupInfo *info);
typedef int (*OpenPluginFn)(void);
typedef int (*ClosePluginFn)(void);
typedef int (*ProcessEditorEventFn)(void *editorHandle, int event, void *param);
typedef int (*ExitKESTRELFn)(void);

/* Optional for hosts; a host must look it up (dlsym) and do without it when a module lacks it.
 * The parse state of an editor at the start of `line`, a line that the editor's last refresh
 * parsed from the window's top on: every block open there, with what decides the colours of the
 * lines below it. Equal bytes from two editors (also of two instances of the module that loaded
 * the same colour set) mean that their parses colour the lines from there on alike. Writes at
 * most capacity bytes to buffer and returns the size of the whole state (call again with a
 * larger buffer when it is above capacity); -1 for an editor without a type or a line that was
 * not parsed. */
PRISMEL_EXPORT int LineState(void *editorHandle, HostWord line, char *buffer, HostWord capacity);
typedef int (*LineStateFn)(void *editorHandle, HostWord line, char *buffer, HostWord capacity);

#ifdef __cplusplus
}
#endif

#endif /* PRISMEL_HOST_H */
