/* orvane_webview_helper: the process that shows the editor's web pages.
 *
 * One helper serves every web view of one plug-in process: all its pages
 * share one WebKit context, so they share local storage consistently (two
 * WebKit processes on one storage folder lose each other's writes).
 *
 * The plug-in starts it (beside the plug-in binary) with two pipe ends on
 * file descriptors 3 (frames from the plug-in) and 4 (frames to it); see
 * frame.h for the framing. Arguments:
 *   --parent PID   exit when that process dies
 *   --data DIR     keep local storage and caches under DIR. The folder is
 *                  locked; when another process holds it, DIR-2 ... DIR-8 are
 *                  tried, and without any nothing persists.
 *
 * Each view is a GtkPlug on X11 whose window id goes to the plug-in, which
 * embeds it. Pages come from the "juce" URI scheme, answered by the plug-in:
 * each request goes out as a frame and comes back as bytes and a MIME type,
 * or as a 404. Page events posted through the script message handler go out
 * as frames; scripts come in with a request id and their result (JSON text)
 * or error goes back with that id.
 *
 * Frames to the helper (v: the view, chosen by the plug-in):
 *   {"type":"open","view":v,"native":bool}  a new view; native: pages on our
 *                                           scheme get window.__JUCE__; body
 *                                           (optional) its background colour
 *   {"type":"background","view":v} body the view's background colour, as
 *                                  "#rrggbb": what the window shows before
 *                                  and between the page's own paints
 *   {"type":"close","view":v}
 *   {"type":"load","view":v} body URL
 *   {"type":"eval","view":v,"id":n} body script (id 0: no result wanted)
 *   {"type":"stop","view":v}; {"type":"reload","view":v}
 *   {"type":"resource","id":n,"status":200|404,"mime":m} body bytes
 * Frames from the helper:
 *   {"type":"plug","view":v,"window":xid}
 *   {"type":"request","view":v,"id":n} body URI (ids unique in the helper)
 *   {"type":"event","view":v} body the page's JSON text
 *   {"type":"result","view":v,"id":n,"ok":true} body JSON (empty: undefined)
 *   {"type":"result","view":v,"id":n,"ok":false,"error":kind} body the
 *     message; kind "exception", "unsupported" or "unknown"
 *   {"type":"loaded","view":v} body URI; {"type":"failed","view":v} body why
 *   {"type":"refused","view":v} body URI: a navigation the helper did not
 *     start (a link, a script, a gesture, a dropped file) was refused
 *   {"type":"fatal"} body the reason, just before exiting
 *
 * A view navigates only where the plug-in sends it ("load", "reload") or
 * when the helper reloads a crashed page: the page itself, a key or a
 * gesture can neither reload it nor take it elsewhere, so nothing a player
 * does loses the page's state. No context menu of WebKit's own is shown (the
 * page opens its own menus from its "contextmenu" events).
 *
 * The helper exits when its input reaches end-of-file (the plug-in closed
 * its last view), when a frame is malformed, when it cannot write to the
 * plug-in, and (by PR_SET_PDEATHSIG) when the plug-in's process dies.
 *
 * No JSC context is created here: WebKit stops loading pages in a process
 * that has made its own. Results are turned into JSON by the page's context
 * (jsc_value_to_json), headers are parsed by frame.c. */
#include "frame.h"

#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <glib-unix.h>
#include <webkit2/webkit2.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/uio.h>
#include <unistd.h>

enum { kInFd = 3, kOutFd = 4 };
enum { kMaxReloadsAfterCrash = 5, kDataFolderChoices = 8 };

static const char kScheme[] = "juce";
static const char kRootPrefix[] = "juce://juce.backend/";
static const char kHandlerName[] = "juceBackend";
static const char kLockFileName[] = ".orvane-webview.lock";

/* Defines window.__JUCE__.backend.emitEvent(eventId, object) at document
 * start; the object travels as JSON text through the message handler. */
static const char kBackendScript[] =
    "(function () {\n"
    "  'use strict';\n"
    "  if (window.__JUCE__ && window.__JUCE__.backend) return;\n"
    "  var handlers = window.webkit && window.webkit.messageHandlers;\n"
    "  var handler = handlers && handlers.juceBackend;\n"
    "  if (!handler) return;\n"
    "  window.__JUCE__ = {\n"
    "    initialisationData: {},\n"
    "    backend: {\n"
    "      emitEvent: function (eventId, object) {\n"
    "        handler.postMessage(JSON.stringify({ eventId: String(eventId), payload: object }));\n"
    "      }\n"
    "    }\n"
    "  };\n"
    "})();\n";

typedef struct {
    guint32 id;
    WebKitWebView* web_view;
    GtkWidget* plug;
    int reloads_after_crash;
    /* Set when the helper starts a main-frame navigation, until WebKit asks
     * about it (or the load commits or is stopped); a navigation WebKit asks
     * about while it is clear is refused. */
    gboolean navigation_allowed;
    /* The plug window's background, which shows until WebKit first draws. */
    GtkCssProvider* background;
} View;

typedef struct {
    guint32 view;
    guint32 id;
} Evaluation;

typedef struct {
    WebKitWebContext* context;
    GHashTable* views;    /* view id -> View* (owned) */
    GHashTable* requests; /* request id -> WebKitURISchemeRequest* (owned) */
    guint32 next_request;
    OvFrameReader reader;
    gboolean output_broken;
    gboolean quitting;
} Helper;

static Helper app;

static void quit_helper(void)
{
    if (!app.quitting) {
        app.quitting = TRUE;
        if (gtk_main_level() > 0)
            gtk_main_quit();
    }
}

static View* find_view(guint32 id)
{
    return g_hash_table_lookup(app.views, GUINT_TO_POINTER(id));
}

static void navigate(View* view, const char* uri);

/* Blocking write of all vectors; the plug-in's reader thread always drains. */
static int write_vectors(int fd, struct iovec* iov, int count)
{
    while (count > 0) {
        ssize_t n = writev(fd, iov, count);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        while (count > 0 && (size_t)n >= iov->iov_len) {
            n -= (ssize_t)iov->iov_len;
            ++iov;
            --count;
        }
        if (count > 0) {
            iov->iov_base = (char*)iov->iov_base + n;
            iov->iov_len -= (size_t)n;
        }
    }
    return 0;
}

static void send_frame(const char* header, const void* body, size_t body_len)
{
    uint8_t prefix[OV_FRAME_PREFIX_BYTES];
    struct iovec iov[3];
    const size_t header_len = strlen(header);
    if (app.output_broken)
        return;
    if (ov_frame_encode_prefix(prefix, header_len, body_len) != 0)
        return;
    iov[0].iov_base = prefix;
    iov[0].iov_len = sizeof prefix;
    iov[1].iov_base = (void*)header;
    iov[1].iov_len = header_len;
    iov[2].iov_base = (void*)body;
    iov[2].iov_len = body_len;
    if (write_vectors(kOutFd, iov, body_len > 0 ? 3 : 2) != 0) {
        app.output_broken = TRUE;
        quit_helper();
    }
}

static void send_text(const char* header, const char* text)
{
    size_t n = text != NULL ? strlen(text) : 0;
    if (n > OV_FRAME_MAX_BODY_BYTES)
        n = OV_FRAME_MAX_BODY_BYTES;
    send_frame(header, text, n);
}

/* Sends {"type":type,"view":view} with a text body. */
static void send_view_text(const char* type, guint32 view, const char* text)
{
    char header[96];
    snprintf(header, sizeof header, "{\"type\":\"%s\",\"view\":%u}", type, view);
    send_text(header, text);
}

/* ---- Resources ---------------------------------------------------------- */

static void on_scheme_request(WebKitURISchemeRequest* request, gpointer user_data)
{
    char header[96];
    WebKitWebView* web_view = webkit_uri_scheme_request_get_web_view(request);
    const guint32 view = web_view != NULL ? GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(web_view), "orvane-view")) : 0;
    guint32 id;
    (void)user_data;
    if (++app.next_request == 0)
        ++app.next_request;
    id = app.next_request;
    g_hash_table_replace(app.requests, GUINT_TO_POINTER(id), g_object_ref(request));
    snprintf(header, sizeof header, "{\"type\":\"request\",\"view\":%u,\"id\":%u}", view, id);
    send_text(header, webkit_uri_scheme_request_get_uri(request));
}

static void answer_request(const OvHeader* h, const uint8_t* body, uint32_t body_len)
{
    WebKitURISchemeRequest* request;
    WebKitURISchemeResponse* response;
    GInputStream* stream;
    GBytes* bytes;
    const int status = h->has_status ? h->status : 404;
    const gboolean ok = status >= 200 && status < 300;

    request = g_hash_table_lookup(app.requests, GUINT_TO_POINTER(h->id));
    if (request == NULL)
        return; /* unknown, already answered, or its view is gone */
    g_object_ref(request);
    g_hash_table_remove(app.requests, GUINT_TO_POINTER(h->id));

    bytes = g_bytes_new(ok ? body : NULL, ok ? body_len : 0);
    stream = g_memory_input_stream_new_from_bytes(bytes);
    response = webkit_uri_scheme_response_new(stream, (gint64)g_bytes_get_size(bytes));
    webkit_uri_scheme_response_set_status(response, (guint)status, NULL);
    if (ok && h->has_mime && h->mime[0] != 0)
        webkit_uri_scheme_response_set_content_type(response, h->mime);
    webkit_uri_scheme_request_finish_with_response(request, response);

    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
    g_object_unref(request);
}

/* Finishes (as cancelled) and drops the requests of a view being closed. */
static gboolean drop_request_of(gpointer key, gpointer value, gpointer web_view)
{
    WebKitURISchemeRequest* request = WEBKIT_URI_SCHEME_REQUEST(value);
    (void)key;
    if (webkit_uri_scheme_request_get_web_view(request) != web_view)
        return FALSE;
    {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED, "the view was closed");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
    }
    return TRUE;
}

/* ---- Scripts and page events ------------------------------------------- */

static void send_result_error(const Evaluation* e, const char* kind, const char* message)
{
    char header[160];
    snprintf(header, sizeof header, "{\"type\":\"result\",\"view\":%u,\"id\":%u,\"ok\":false,\"error\":\"%s\"}",
             e->view, e->id, kind);
    send_text(header, message);
}

static void on_evaluated(GObject* source, GAsyncResult* result, gpointer user_data)
{
    Evaluation* e = user_data;
    GError* error = NULL;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);

    if (app.quitting || find_view(e->view) == NULL) {
        /* nobody is left to hear it */
    } else if (value == NULL) {
        const gboolean thrown = error != NULL && error->domain == WEBKIT_JAVASCRIPT_ERROR
                                && error->code == WEBKIT_JAVASCRIPT_ERROR_SCRIPT_FAILED;
        send_result_error(e, thrown ? "exception" : "unknown", error != NULL ? error->message : "evaluation failed");
    } else {
        char header[128];
        snprintf(header, sizeof header, "{\"type\":\"result\",\"view\":%u,\"id\":%u,\"ok\":true}", e->view, e->id);
        if (jsc_value_is_undefined(value)) {
            send_frame(header, NULL, 0);
        } else {
            char* json = jsc_value_to_json(value, 0);
            if (json == NULL)
                send_result_error(e, "unsupported", "the result has no JSON form");
            else if (strlen(json) > OV_FRAME_MAX_BODY_BYTES)
                send_result_error(e, "unsupported", "the result is too large");
            else
                send_text(header, json);
            g_free(json);
        }
    }
    g_clear_error(&error);
    g_clear_object(&value);
    g_free(e);
}

static void on_script_message(WebKitUserContentManager* manager, WebKitJavascriptResult* message,
                              gpointer user_data)
{
    const guint32 id = GPOINTER_TO_UINT(user_data);
    View* view = find_view(id);
    const char* uri;
    JSCValue* value;
    char* text;
    (void)manager;
    if (view == NULL)
        return;
    /* Only our own pages talk to the plug-in. */
    uri = webkit_web_view_get_uri(view->web_view);
    if (uri == NULL || strncmp(uri, kRootPrefix, sizeof kRootPrefix - 1) != 0)
        return;
    value = webkit_javascript_result_get_js_value(message);
    if (!jsc_value_is_string(value))
        return;
    text = jsc_value_to_string(value);
    if (text != NULL && strlen(text) <= OV_FRAME_MAX_BODY_BYTES)
        send_view_text("event", id, text);
    g_free(text);
}

/* ---- Loading ------------------------------------------------------------ */

static void on_load_changed(WebKitWebView* web_view, WebKitLoadEvent event, gpointer user_data)
{
    const guint32 id = GPOINTER_TO_UINT(user_data);
    View* view = find_view(id);
    if (view == NULL)
        return;
    if (event == WEBKIT_LOAD_COMMITTED)
        view->navigation_allowed = FALSE;
    if (event == WEBKIT_LOAD_FINISHED)
        send_view_text("loaded", id, webkit_web_view_get_uri(web_view));
}

static gboolean on_load_failed(WebKitWebView* web_view, WebKitLoadEvent event, const char* failing_uri,
                               GError* error, gpointer user_data)
{
    const guint32 id = GPOINTER_TO_UINT(user_data);
    (void)web_view;
    (void)event;
    /* A stop or a new navigation cancels the old load: not a failure. */
    if (find_view(id) != NULL && !g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) {
        char* text = g_strdup_printf("%s: %s", failing_uri != NULL ? failing_uri : "", error->message);
        send_view_text("failed", id, text);
        g_free(text);
    }
    return FALSE;
}

static void on_web_process_terminated(WebKitWebView* web_view, WebKitWebProcessTerminationReason reason,
                                      gpointer user_data)
{
    View* view = find_view(GPOINTER_TO_UINT(user_data));
    (void)web_view;
    /* A crashed page comes back by itself a few times; the plug-in sees a new
     * page load and starts its handshake again. */
    if (view != NULL && reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API
        && view->reloads_after_crash < kMaxReloadsAfterCrash) {
        ++view->reloads_after_crash;
        navigate(view, NULL);
    }
}

/* ---- What the page may not do ------------------------------------------ */

/* Starts a navigation of the view's main frame that the policy lets through. */
static void navigate(View* view, const char* uri)
{
    view->navigation_allowed = TRUE;
    if (uri != NULL)
        webkit_web_view_load_uri(view->web_view, uri);
    else
        webkit_web_view_reload(view->web_view);
}

static gboolean on_decide_policy(WebKitWebView* web_view, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer user_data)
{
    View* view = find_view(GPOINTER_TO_UINT(user_data));
    (void)web_view;
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        if (view != NULL && view->navigation_allowed) {
            view->navigation_allowed = FALSE;
            webkit_policy_decision_use(decision);
        } else {
            if (view != NULL)
                send_view_text("refused", view->id, request != NULL ? webkit_uri_request_get_uri(request) : "");
            webkit_policy_decision_ignore(decision);
        }
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    return FALSE; /* responses: WebKit's own choice */
}

static gboolean on_context_menu(WebKitWebView* web_view, WebKitContextMenu* menu, GdkEvent* event,
                                WebKitHitTestResult* hit, gpointer user_data)
{
    (void)web_view;
    (void)menu;
    (void)event;
    (void)hit;
    (void)user_data;
    return TRUE; /* handled: no menu */
}

/* ---- Views -------------------------------------------------------------- */

/* Paints the view's window and the page's area in `colour` ("#rrggbb") wherever
 * and whenever the page has not drawn: the window before WebKit's first frame
 * (else the toolkit's theme colour), the page before its first paint (else
 * white). Anything that is not such a colour is ignored. */
static void set_background(View* view, const char* colour, size_t length)
{
    char text[8];
    GdkRGBA rgba;
    char* css;
    if (length != 7 || colour[0] != '#')
        return;
    memcpy(text, colour, 7);
    text[7] = 0;
    for (int i = 1; i < 7; ++i)
        if (!g_ascii_isxdigit(text[i]))
            return;
    if (!gdk_rgba_parse(&rgba, text))
        return;
    webkit_web_view_set_background_color(view->web_view, &rgba);
    css = g_strdup_printf("window { background-color: %s; background-image: none; }", text);
    gtk_css_provider_load_from_data(view->background, css, -1, NULL);
    g_free(css);
}

static void open_view(guint32 id, gboolean native_integration, const char* background, size_t background_len)
{
    View* view;
    WebKitUserContentManager* content;
    char header[128];
    gpointer key = GUINT_TO_POINTER(id);

    if (id == 0 || find_view(id) != NULL)
        return;
    view = g_new0(View, 1);
    view->id = id;

    content = webkit_user_content_manager_new();
    if (native_integration) {
        WebKitUserScript* script = webkit_user_script_new(kBackendScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);
        g_signal_connect(content, "script-message-received::juceBackend", G_CALLBACK(on_script_message), key);
        webkit_user_content_manager_register_script_message_handler(content, kHandlerName);
    }
    view->web_view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app.context, "user-content-manager", content, NULL));
    g_object_unref(content);
    /* Drawn by WebKit from its own backing store, without GL compositing: a
     * composited view left the part of the page a closed tooltip had covered
     * unpainted (the window's bare background showed there) until the page
     * next changed there. */
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view->web_view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    g_object_set_data(G_OBJECT(view->web_view), "orvane-view", key);
    g_signal_connect(view->web_view, "load-changed", G_CALLBACK(on_load_changed), key);
    g_signal_connect(view->web_view, "load-failed", G_CALLBACK(on_load_failed), key);
    g_signal_connect(view->web_view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), key);
    g_signal_connect(view->web_view, "decide-policy", G_CALLBACK(on_decide_policy), key);
    g_signal_connect(view->web_view, "context-menu", G_CALLBACK(on_context_menu), NULL);

    /* The plug lives until the plug-in closes the view. Unembedding it (the
     * plug-in lets go of the window first) would otherwise destroy it. */
    view->plug = g_object_ref(gtk_plug_new(0));
    g_signal_connect(view->plug, "delete-event", G_CALLBACK(gtk_true), NULL);
    view->background = gtk_css_provider_new();
    gtk_style_context_add_provider(gtk_widget_get_style_context(view->plug), GTK_STYLE_PROVIDER(view->background),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    set_background(view, background, background_len);
    gtk_container_add(GTK_CONTAINER(view->plug), GTK_WIDGET(view->web_view));
    gtk_widget_show_all(view->plug);
    /* The page is the plug's focus widget from the start, so the keys the
     * embedder gives the plug reach the page without a press inside it. */
    gtk_widget_grab_focus(GTK_WIDGET(view->web_view));
    g_hash_table_replace(app.views, key, view);

    snprintf(header, sizeof header, "{\"type\":\"plug\",\"view\":%u,\"window\":%lu}", id,
             (unsigned long)gtk_plug_get_id(GTK_PLUG(view->plug)));
    /* The plug-in uses the window the moment it hears of it: the X server
     * must have created it by then, not just our request buffer. */
    gdk_display_sync(gdk_display_get_default());
    send_frame(header, NULL, 0);
}

static void destroy_view(gpointer data)
{
    View* view = data;
    g_hash_table_foreach_remove(app.requests, drop_request_of, view->web_view);
    gtk_widget_destroy(view->plug); /* takes the web view with it */
    g_object_unref(view->plug);
    g_object_unref(view->background);
    g_free(view);
}

/* ---- Frames from the plug-in ------------------------------------------- */

static void handle_frame(const char* header, size_t header_len, const uint8_t* body, uint32_t body_len)
{
    OvHeader h;
    View* view;
    if (ov_header_parse(header, header_len, &h) != 0) {
        quit_helper();
        return;
    }
    if (strcmp(h.type, "resource") == 0) {
        if (h.has_id)
            answer_request(&h, body, body_len);
        return;
    }
    if (!h.has_view)
        return;
    if (strcmp(h.type, "open") == 0) {
        open_view(h.view, h.has_native && h.native, (const char*)body, body_len);
        return;
    }
    view = find_view(h.view);
    if (view == NULL)
        return;
    if (strcmp(h.type, "close") == 0) {
        g_hash_table_remove(app.views, GUINT_TO_POINTER(h.view));
    } else if (strcmp(h.type, "load") == 0) {
        navigate(view, (const char*)body);
    } else if (strcmp(h.type, "eval") == 0) {
        if (!h.has_id)
            return;
        if (h.id == 0) {
            webkit_web_view_evaluate_javascript(view->web_view, (const char*)body, (gssize)body_len, NULL, NULL,
                                                NULL, NULL, NULL);
        } else {
            Evaluation* e = g_new(Evaluation, 1);
            e->view = h.view;
            e->id = h.id;
            webkit_web_view_evaluate_javascript(view->web_view, (const char*)body, (gssize)body_len, NULL, NULL,
                                                NULL, on_evaluated, e);
        }
    } else if (strcmp(h.type, "stop") == 0) {
        view->navigation_allowed = FALSE;
        webkit_web_view_stop_loading(view->web_view);
    } else if (strcmp(h.type, "reload") == 0) {
        navigate(view, NULL);
    } else if (strcmp(h.type, "background") == 0) {
        set_background(view, (const char*)body, body_len);
    }
    /* Other types are ignored. */
}

static gboolean on_input(gint fd, GIOCondition condition, gpointer user_data)
{
    /* Read at most this much per wake-up so page work keeps flowing. */
    enum { kChunk = 65536, kChunksPerWake = 16 };
    static uint8_t buffer[kChunk];
    (void)condition;
    (void)user_data;

    for (int chunk = 0; chunk < kChunksPerWake && !app.quitting; ++chunk) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0) {
            quit_helper();
            return G_SOURCE_REMOVE;
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return G_SOURCE_CONTINUE;
            quit_helper();
            return G_SOURCE_REMOVE;
        }
        for (size_t offset = 0; offset < (size_t)n && !app.quitting;) {
            size_t used = 0;
            OvFrameStatus status = ov_frame_reader_feed(&app.reader, buffer + offset, (size_t)n - offset, &used);
            offset += used;
            if (status == OV_FRAME_COMPLETE) {
                handle_frame(app.reader.header, app.reader.header_len, app.reader.body, app.reader.body_len);
            } else if (status == OV_FRAME_BROKEN) {
                quit_helper();
                return G_SOURCE_REMOVE;
            }
        }
    }
    return app.quitting ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

/* ---- Start-up ----------------------------------------------------------- */

static int fd_is_open(int fd)
{
    return fcntl(fd, F_GETFD) != -1;
}

/* The first of DIR, DIR-2 ... DIR-8 whose lock this process gets (the lock
 * is held until the helper exits), or NULL. */
static char* lock_data_folder(const char* base)
{
    for (int choice = 1; choice <= kDataFolderChoices; ++choice) {
        char* folder = choice == 1 ? g_strdup(base) : g_strdup_printf("%s-%d", base, choice);
        char* lock_path = g_build_filename(folder, kLockFileName, NULL);
        int fd;
        g_mkdir_with_parents(folder, 0700);
        fd = open(lock_path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        g_free(lock_path);
        if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0)
            return folder; /* fd stays open: the lock lives with the process */
        if (fd >= 0)
            close(fd);
        g_free(folder);
    }
    return NULL;
}

int main(int argc, char** argv)
{
    long parent = 0;
    const char* data_dir = NULL;
    char* locked_dir = NULL;
    WebKitWebsiteDataManager* data_manager;
    WebKitSecurityManager* security;

    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--parent") == 0 && i + 1 < argc)
            parent = strtol(argv[++i], NULL, 10);
        else if (strcmp(argv[i], "--data") == 0 && i + 1 < argc)
            data_dir = argv[++i];
    }

    /* The death signal is armed after exec; a parent that died before this
     * point is caught by the parent-id check. */
    if (parent > 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if ((long)getppid() != parent)
            return 0;
    }
    signal(SIGPIPE, SIG_IGN);

    if (!fd_is_open(kInFd) || !fd_is_open(kOutFd)) {
        fprintf(stderr, "orvane_webview_helper: started without its pipes\n");
        return 2;
    }
    /* WebKit's own processes must not hold our pipe ends open. */
    fcntl(kInFd, F_SETFD, FD_CLOEXEC);
    fcntl(kOutFd, F_SETFD, FD_CLOEXEC);
    fcntl(kInFd, F_SETFL, fcntl(kInFd, F_GETFL) | O_NONBLOCK);

    /* GtkPlug exists on X11 only. */
    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(NULL, NULL)) {
        send_text("{\"type\":\"fatal\"}", "cannot open the X display");
        return 3;
    }

    ov_frame_reader_init(&app.reader);
    app.requests = g_hash_table_new_full(g_direct_hash, g_direct_equal, NULL, g_object_unref);
    app.views = g_hash_table_new_full(g_direct_hash, g_direct_equal, NULL, destroy_view);

    if (data_dir != NULL)
        locked_dir = lock_data_folder(data_dir);
    if (locked_dir != NULL) {
        char* cache_dir = g_build_filename(locked_dir, "Cache", NULL);
        data_manager = webkit_website_data_manager_new("base-data-directory", locked_dir, "base-cache-directory",
                                                       cache_dir, NULL);
        g_free(cache_dir);
    } else {
        data_manager = webkit_website_data_manager_new_ephemeral();
    }
    app.context = webkit_web_context_new_with_website_data_manager(data_manager);
    webkit_web_context_register_uri_scheme(app.context, kScheme, on_scheme_request, NULL, NULL);
    security = webkit_web_context_get_security_manager(app.context);
    webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

    g_unix_fd_add(kInFd, G_IO_IN | G_IO_HUP | G_IO_ERR, on_input, NULL);
    if (!app.quitting)
        gtk_main();

    /* Orderly shutdown lets WebKit write local storage out. */
    app.quitting = TRUE;
    g_hash_table_destroy(app.views);
    g_hash_table_destroy(app.requests);
    g_object_unref(app.context);
    g_object_unref(data_manager);
    ov_frame_reader_free(&app.reader);
    g_free(locked_dir);
    return 0;
}
