// The GTK 3 + WebKitGTK 4.1 window shell: one window, the embedded documents served under the
// application's own scheme with the completed policy, the navigation rule and the command bridge.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../commands/command_table.h"
#include "../data_folder.h"
#include "../documents.h"
#include "../embedded_data.h"
#include "../extension_folder.h"
#include "../navigation.h"
#include "../page_restarts.h"
#include "../policy.h"
#include "../scheme_response.h"
#include "../snapshots/snapshot_store.h"
#include "../sync/sync_service.h"
#include "../window_fit.h"
#include "app_icon.h"
#include "gtk_dialogs.h"
#include "script_reply.h"
#include "shell.h"
#include "updater_glue.h"
#include "webext_setup.h"

namespace quintara::shell {
namespace {

constexpr const char* kChannel = "quintara";
// The network process commits the web view's own storage about every half second; a closed
// window waits this long, hidden, so that a write made just before closing is not lost.
constexpr guint kFlushMilliseconds = 1200;
// The page's root storage key (its profile's `key`): the snapshots find the businesses under it.
constexpr const char* kPageRootKey = "quintara-comercial-v1";

struct Shell {
  const AppDescription* description = nullptr;
  Options options;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  std::unique_ptr<GtkDialogs> dialogs;
  std::unique_ptr<commands::Environment> environment;
  // The checked folder of the page's storage extension.
  std::filesystem::path extensions;
  PageRestarts restarts;
  // A page loaded again after its process ended, not yet finished loading.
  bool reloading = false;
  bool closing = false;
};

void post_to_main(std::function<void()> task) {
  auto* boxed = new std::function<void()>(std::move(task));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void finish_with_bytes(WebKitURISchemeRequest* request, int status, const char* content_type,
                       std::string bytes, const std::string& policy) {
  auto* holder = new std::string(std::move(bytes));
  GBytes* gbytes = g_bytes_new_with_free_func(
      holder->data(), holder->size(), [](gpointer p) { delete static_cast<std::string*>(p); },
      holder);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(gbytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(gbytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, content_type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (!policy.empty())
    soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(gbytes);
}

std::vector<std::string_view> injected_hashes() {
  std::vector<std::string_view> hashes;
  for (const auto& script : embedded::injected_scripts()) hashes.push_back(script.policy_source);
  return hashes;
}

// What each path gets, and which answer carries the policy header, is the core's decision.
void serve_document(WebKitURISchemeRequest* request, gpointer data) {
  const auto& shell = *static_cast<Shell*>(data);
  auto response = respond(*shell.description, webkit_uri_scheme_request_get_path(request),
                          shell.options.automation, injected_hashes());
  finish_with_bytes(request, response.status, response.content_type.c_str(),
                    std::move(response.bytes), response.policy);
}

gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                       WebKitPolicyDecisionType type, gpointer data) {
  const auto& d = *static_cast<Shell*>(data)->description;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  auto* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (uri != nullptr && navigation_allowed(uri, d.scheme, d.host)) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

std::optional<std::string> property_text(JSCValue* object, const char* name) {
  if (!jsc_value_is_object(object)) return std::nullopt;
  g_autoptr(JSCValue) value = jsc_value_object_get_property(object, name);
  if (!jsc_value_is_string(value)) return std::nullopt;
  g_autofree char* text = jsc_value_to_string(value);
  return std::string(text);
}

// The page's `args` object, read as the command table asks.
class ScriptArguments final : public commands::PageArguments {
 public:
  explicit ScriptArguments(JSCValue* args) : args_(args) {}

  // Borrowed from the page's string without another copy: a backup (or one of its parts) may be
  // hundreds of MB.
  std::optional<commands::Text> text(std::string_view name) const override {
    g_autoptr(JSCValue) value = property(name);
    if (value == nullptr || !jsc_value_is_string(value)) return std::nullopt;
    GBytes* bytes = jsc_value_to_string_as_bytes(value);
    if (bytes == nullptr) return std::nullopt;
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::shared_ptr<const void> owner(
        bytes, [](const void* b) { g_bytes_unref(static_cast<GBytes*>(const_cast<void*>(b))); });
    return commands::Text{std::string_view(data == nullptr ? "" : data, size), std::move(owner)};
  }

  std::optional<std::int64_t> whole_number(std::string_view name) const override {
    g_autoptr(JSCValue) value = property(name);
    if (value == nullptr || !jsc_value_is_number(value)) return std::nullopt;
    const double number = jsc_value_to_double(value);
    // Handles are small counters; anything else (a fraction, NaN, a huge value) is refused.
    if (!(number >= -1e9 && number <= 1e9) ||
        number != static_cast<double>(static_cast<std::int64_t>(number))) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(number);
  }

 private:
  JSCValue* property(std::string_view name) const {
    if (args_ == nullptr || !jsc_value_is_object(args_)) return nullptr;
    return jsc_value_object_get_property(args_, std::string(name).c_str());
  }

  JSCValue* args_;
};

// Every page call goes through the command table, which checks the name, the window's permission
// and the argument, and answers exactly once; this only translates the toolkit's message.
gboolean on_command(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  const auto command = property_text(message, "command");
  g_autoptr(JSCValue) args =
      jsc_value_is_object(message) ? jsc_value_object_get_property(message, "args") : nullptr;
  webkit_script_message_reply_ref(reply);
  JSCContext* context = jsc_value_get_context(message);
  g_object_ref(context);
  const ScriptArguments arguments(args);
  commands::dispatch(*shell.environment, *shell.description, shell.description->window.label,
                     command, arguments, [reply, context](const commands::Answer& answer) {
                       finish_reply(reply, context, answer.ok, answer.value);
                     });
  return TRUE;
}

gboolean quit_after_flush(gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  if (shell.window != nullptr) gtk_widget_destroy(shell.window);
  return G_SOURCE_REMOVE;
}

gboolean on_delete(GtkWidget* window, GdkEvent*, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  if (!shell.closing) {
    shell.closing = true;
    gtk_widget_hide(window);
    g_timeout_add(kFlushMilliseconds, quit_after_flush, &shell);
  }
  return TRUE;
}

// The view asks to close when an automation session ends: the driver expects the window gone
// at once. The page's own storage is written synchronously, so nothing waits for a flush here.
void on_view_close(WebKitWebView*, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  if (shell.window != nullptr) gtk_widget_destroy(shell.window);
}

WebKitWebView* on_automation_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<Shell*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  const auto& d = *static_cast<Shell*>(data)->description;
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, d.product_name.c_str());
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_view), data);
}

WebKitWebContext* make_context(Shell& shell, const WebViewFolder& folder) {
  const auto& web_view_folder = folder.path;
  const std::string base = web_view_folder.string();
  const std::string cache = (web_view_folder / "cache").string();
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", base.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  configure_page_storage(context, web_view_folder, shell.extensions, folder.read_only);
  const auto& scheme = shell.description->scheme;
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve_document, &shell, nullptr);
  auto* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  if (shell.options.automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), &shell);
  }
  return context;
}

// The page names the Windows families first. None of them exists here, and every family the
// font system cannot find costs the engine a full fallback search, again for each face and size
// a style asks for: measured at start-up, 40 ms before the first script and 110 ms before the
// first paint. Those searches ended on the system's own families anyway, so naming them keeps
// the look and skips the searches. A user sheet's important rule outranks the page's own.
void add_platform_fonts(WebKitUserContentManager* manager) {
  WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(
      ":root { --font: sans-serif !important; --mono: monospace !important; }",
      WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
  webkit_user_content_manager_add_style_sheet(manager, sheet);
  webkit_user_style_sheet_unref(sheet);
}

WebKitUserContentManager* make_content_manager(Shell& shell) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  g_signal_connect(manager,
                   (std::string("script-message-with-reply-received::") + kChannel).c_str(),
                   G_CALLBACK(on_command), &shell);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kChannel,
                                                                         nullptr);
  add_platform_fonts(manager);
  for (const auto& script : embedded::injected_scripts()) {
    const std::string source(script.source);
    WebKitUserScript* user_script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, user_script);
    webkit_user_script_unref(user_script);
  }
  return manager;
}

// The window icon, drawn from the embedded vector image; a system without the SVG image loader
// just shows no icon.
void set_app_icon(GtkWindow* window) {
  g_autoptr(GdkPixbufLoader) loader =
      gdk_pixbuf_loader_new_with_mime_type("image/svg+xml", nullptr);
  if (loader == nullptr) return;
  const auto* bytes = reinterpret_cast<const guchar*>(kAppIconSvg);
  const bool written = gdk_pixbuf_loader_write(loader, bytes, sizeof kAppIconSvg - 1, nullptr);
  // Closed in any case: a loader finalized open complains on the console.
  const bool ok = gdk_pixbuf_loader_close(loader, nullptr) && written;
  if (GdkPixbuf* icon = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr) {
    gtk_window_set_icon(window, icon);
  }
}

// The automatic snapshots: one now, off the UI thread, when the last is a day old. A failure is
// kept for the page's list to report; it never holds up the window. A folder opened for reading
// only keeps its snapshots listed and takes none.
void start_snapshots(Shell& shell, const WebViewFolder& folder) {
  const auto& web_view_folder = folder.path;
  auto store = std::make_shared<snapshots::SnapshotStore>(
      snapshots::storage_database(web_view_folder), snapshots::snapshot_folder(web_view_folder),
      kPageRootKey);
  shell.environment->snapshots = store;
  if (folder.read_only) return;
  try {
    std::thread([store] {
      const auto now = snapshots::Clock::now();
      if (store->due(now)) (void)store->take(now);
    }).detach();
  } catch (const std::system_error&) {
    // No thread, no start-up snapshot this time; the next start tries again.
  }
}

// The page's query that makes it say, in one line, that the window was restarted.
constexpr const char* kRestartedQuery = "restarted";
constexpr const char* kRestartTitle = "Falha na janela do Quintara";
constexpr const char* kRestartText = "A janela do Quintara parou de funcionar outra vez.";
constexpr const char* kRestartDetail =
    "Seus dados salvos estão preservados. Tente novamente; se a falha continuar, feche o Quintara "
    "e abra-o de novo.";
constexpr const char* kRetryLabel = "_Tentar novamente";
constexpr const char* kCloseLabel = "_Fechar o Quintara";

// Loads the page again on the area it showed, telling it that it was restarted.
void load_restarted_page(Shell& shell) {
  const auto& d = *shell.description;
  std::string address = d.scheme + "://" + d.host + "/" + d.window.document + "?" + kRestartedQuery;
  if (const char* current = webkit_web_view_get_uri(shell.view)) {
    g_autoptr(GUri) uri = g_uri_parse(current, G_URI_FLAGS_NONE, nullptr);
    const char* fragment = uri == nullptr ? nullptr : g_uri_get_fragment(uri);
    if (fragment != nullptr && *fragment != '\0') address += std::string("#") + fragment;
  }
  shell.reloading = true;
  webkit_web_view_load_uri(shell.view, address.c_str());
}

// A new page drops the backup parts the one before it handed over. The console records the way
// back as well as the failure, for whoever looks into a report.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  if (event == WEBKIT_LOAD_STARTED && shell.environment) {
    commands::discard_backup_parts(*shell.environment);
  }
  if (event != WEBKIT_LOAD_FINISHED || !shell.reloading) return;
  shell.reloading = false;
  std::fprintf(stderr, "A página foi carregada de novo.\n");
}

void on_restart_response(GtkDialog* dialog, gint response, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  gtk_widget_destroy(GTK_WIDGET(dialog));
  if (response == GTK_RESPONSE_CLOSE) {
    if (shell.window != nullptr) gtk_window_close(GTK_WINDOW(shell.window));
    return;
  }
  // Any other answer (the button, Escape, the box's own close button) tries again: a window left
  // on a dead page helps nobody.
  shell.restarts.retried(PageRestarts::Clock::now());
  load_restarted_page(shell);
}

void ask_to_retry(Shell& shell) {
  GtkWidget* box = gtk_message_dialog_new(GTK_WINDOW(shell.window), GTK_DIALOG_MODAL,
                                          GTK_MESSAGE_ERROR, GTK_BUTTONS_NONE, "%s", kRestartText);
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(box), "%s", kRestartDetail);
  gtk_window_set_title(GTK_WINDOW(box), kRestartTitle);
  gtk_dialog_add_button(GTK_DIALOG(box), kCloseLabel, GTK_RESPONSE_CLOSE);
  gtk_dialog_add_button(GTK_DIALOG(box), kRetryLabel, GTK_RESPONSE_ACCEPT);
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_ACCEPT);
  g_signal_connect(box, "response", G_CALLBACK(on_restart_response), &shell);
  gtk_widget_show(box);
}

// The process that runs the page ended: without this the window would stay frozen on its last
// frame. Storage is written synchronously, so loading the page again loses nothing.
void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                               gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  if (shell.closing || reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  std::fprintf(stderr, "O processo da página terminou (%s).\n",
               reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memória" : "falha");
  if (shell.restarts.ended(PageRestarts::Clock::now()) == AfterPageEnded::reload) {
    load_restarted_page(shell);
  } else {
    ask_to_retry(shell);
  }
}

// F5 and Ctrl+R load the page again from storage, as users expect of a window showing data that
// another window of the application may have changed.
gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  const auto modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  const bool reload =
      (event->keyval == GDK_KEY_F5 && modifiers == 0) ||
      ((event->keyval == GDK_KEY_r || event->keyval == GDK_KEY_R) && modifiers == GDK_CONTROL_MASK);
  if (!reload) return FALSE;
  webkit_web_view_reload(shell.view);
  return TRUE;
}

// The part of the screen a window may cover (the primary monitor, less its panels); nothing
// known when the display reports no monitor.
WindowSize work_area() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return {};
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) {
    monitor = gdk_display_get_monitor(display, 0);
  }
  if (monitor == nullptr) return {};
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  return {area.width, area.height};
}

// Said before any window opens, so the box runs its own loop; the program ends after it. The
// button is labelled here: the toolkit's stock label would follow the system's language.
void show_folder_problem(const FolderProblemText& problem) {
  std::fprintf(stderr, "%s %s\n", problem.text.c_str(), problem.detail.c_str());
  GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                          GTK_BUTTONS_NONE, "%s", problem.text.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(box), "%s", problem.detail.c_str());
  gtk_window_set_title(GTK_WINDOW(box), problem.title.c_str());
  gtk_dialog_add_button(GTK_DIALOG(box), kCloseLabel, GTK_RESPONSE_CLOSE);
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
}

// The set-up step: data folder, then the window with its web view. Answers whether the window
// opened; a data folder that cannot be used was told to the user in a message box.
bool open_main_window(Shell& shell) {
  const auto& d = *shell.description;
  auto local = local_data_folder(d.identifier);
  auto web_view_folder = local.ok()
                             ? open_web_view_folder(local.value(), snapshots::storage_database({}))
                             : Result<WebViewFolder>(Error{local.error()});
  if (!web_view_folder.ok()) {
    show_folder_problem(data_folder_problem(web_view_folder.error()));
    return false;
  }
  start_snapshots(shell, web_view_folder.value());

  WebKitWebContext* context = make_context(shell, web_view_folder.value());
  WebKitUserContentManager* content = make_content_manager(shell);
  shell.view = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
      "is-controlled-by-automation", shell.options.automation ? TRUE : FALSE, nullptr));
  g_object_unref(content);
  g_object_unref(context);
  // Forms and tables gain nothing from the GPU compositor, and it costs the web process more
  // than a third of its memory at rest; without a GPU (software GL) it also kept every screen
  // visited, so memory grew with use instead of levelling off.
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(shell.view),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  g_signal_connect(shell.view, "decide-policy", G_CALLBACK(decide_policy), &shell);
  g_signal_connect(shell.view, "create",
                   G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* {
                     return nullptr;
                   }),
                   nullptr);
  g_signal_connect(shell.view, "close", G_CALLBACK(on_view_close), &shell);
  g_signal_connect(shell.view, "load-changed", G_CALLBACK(on_load_changed), &shell);
  g_signal_connect(shell.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                   &shell);

  shell.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(shell.window), d.window.title.c_str());
  const auto fitted = fit_window(d.window, work_area());
  gtk_window_set_default_size(GTK_WINDOW(shell.window), fitted.size.width, fitted.size.height);
  gtk_window_set_position(GTK_WINDOW(shell.window), GTK_WIN_POS_CENTER);
  GdkGeometry hints{};
  hints.min_width = fitted.minimum.width;
  hints.min_height = fitted.minimum.height;
  gtk_window_set_geometry_hints(GTK_WINDOW(shell.window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  set_app_icon(GTK_WINDOW(shell.window));
  gtk_container_add(GTK_CONTAINER(shell.window), GTK_WIDGET(shell.view));
  g_signal_connect(shell.window, "delete-event", G_CALLBACK(on_delete), &shell);
  g_signal_connect(shell.window, "key-press-event", G_CALLBACK(on_key_press), &shell);
  g_signal_connect(shell.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     static_cast<Shell*>(data)->window = nullptr;
                     gtk_main_quit();
                   }),
                   &shell);

  const std::string path =
      shell.options.start_path.empty() ? d.window.document : shell.options.start_path;
  const std::string address = d.scheme + "://" + d.host + "/" + path;
  webkit_web_view_load_uri(shell.view, address.c_str());
  gtk_widget_show_all(shell.window);
  return true;
}

}  // namespace

int run(int argc, char** argv, const AppDescription& description, const Options& options) {
  // Checked before anything else: the extension runs inside the page's process.
  auto program = executable_folder();
  auto extensions = program.ok() ? trusted_extension_folder(program.value())
                                 : Result<std::filesystem::path>(Error{program.error()});
  if (!extensions.ok()) {
    std::fprintf(stderr, "Não foi possível iniciar o Quintara Desktop: %s\n",
                 extensions.error().c_str());
    return 101;
  }
  g_set_application_name(description.product_name.c_str());
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "Não foi possível iniciar o Quintara Desktop: %s\n",
                 "não há tela disponível para abrir a janela.");
    return 101;
  }
  Shell shell;
  shell.extensions = extensions.value();
  shell.description = &description;
  shell.options = options;
  shell.dialogs = std::make_unique<GtkDialogs>();
  shell.environment = std::make_unique<commands::Environment>(*shell.dialogs, post_to_main);
  shell.environment->updater = updater_glue::start(
      description,
      [&shell] {
        if (shell.window != nullptr) on_delete(shell.window, nullptr, &shell);
      },
      // The stored businesses as they were before the new version first opens them.
      [environment = shell.environment.get()] {
        if (auto store = environment->snapshots) (void)store->take(snapshots::Clock::now());
      });
  // Sync between two computers of a business: nothing starts until the user turns it on for a
  // business and pairs a device.
  if (auto local = local_data_folder(description.identifier); local.ok()) {
    shell.environment->sync = sync::make_sync_service(local.value());
  }
  if (!open_main_window(shell)) return 101;
  gtk_main();
  // The sync engine ends here, before a new version may take this one's place.
  shell.environment->sync.reset();
  updater_glue::restart_if_installed(argv);
  return 0;
}

}  // namespace quintara::shell
