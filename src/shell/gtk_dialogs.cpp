#include "gtk_dialogs.h"

#include <gtk/gtk.h>

#include <system_error>
#include <utility>

#include "../commands/backup_file.h"

namespace quintara::shell {
namespace {

using SavePathDone = std::function<void(std::optional<std::filesystem::path>)>;

// One open save dialog. It lives as long as the dialog's "response" handler: GLib deletes it when
// the handler is dropped, so a dialog destroyed without answering still drops `done`.
struct SaveRequest {
  commands::SaveDialogOptions options;
  SavePathDone done;
};

void show_save_dialog(SaveRequest* request, const std::filesystem::path* folder);

// GTK's chooser adds no extension by itself. When the name gets ".json" here and a file of that
// name already exists, the dialog opens again on that name, so the system's own question before
// replacing a file is asked about the file that will really be written.
void on_save_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* request = static_cast<SaveRequest*>(data);
  std::optional<std::filesystem::path> chosen;
  if (response == GTK_RESPONSE_ACCEPT) {
    g_autofree char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    if (name != nullptr) chosen = std::filesystem::path(name);
  }
  auto done = std::exchange(request->done, nullptr);
  if (chosen) {
    const auto named = commands::with_default_extension(*chosen, request->options.extension);
    std::error_code error;
    if (named != *chosen && std::filesystem::exists(named, error)) {
      auto* again = new SaveRequest{request->options, std::move(done)};
      again->options.proposed_name = named.filename().string();
      const auto folder = named.parent_path();
      show_save_dialog(again, &folder);
      g_object_unref(dialog);
      return;
    }
    chosen = named;
  }
  // The emission holds its own reference, so the dialog and `request` outlive this handler's end.
  g_object_unref(dialog);
  if (done) done(std::move(chosen));
}

void show_save_dialog(SaveRequest* request, const std::filesystem::path* folder) {
  const auto& options = request->options;
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      options.title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, options.filter_name.c_str());
  const std::string pattern = "*." + options.extension;
  gtk_file_filter_add_pattern(filter, pattern.c_str());
  gtk_file_chooser_add_filter(chooser, filter);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  if (folder != nullptr) gtk_file_chooser_set_current_folder(chooser, folder->c_str());
  gtk_file_chooser_set_current_name(chooser, options.proposed_name.c_str());
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(on_save_response), request,
      [](gpointer data, GClosure*) { delete static_cast<SaveRequest*>(data); }, GConnectFlags{});
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

struct Question {
  std::function<void(bool)> done;
};

void on_question_response(GtkDialog* dialog, gint response, gpointer data) {
  auto done = std::exchange(static_cast<Question*>(data)->done, nullptr);
  gtk_widget_destroy(GTK_WIDGET(dialog));
  // Closing the box any other way than Yes (No, Escape, the window's close button) declines.
  if (done) done(response == GTK_RESPONSE_YES);
}

}  // namespace

void GtkDialogs::ask_save_path(const commands::SaveDialogOptions& options, SavePathDone done) {
  show_save_dialog(new SaveRequest{options, std::move(done)}, nullptr);
}

void GtkDialogs::ask_yes_no(const std::string& title, const std::string& text,
                            std::function<void(bool yes)> done) {
  // "%s" keeps the question plain text: nothing in it is read as markup or as a format.
  GtkWidget* box = gtk_message_dialog_new(nullptr, GtkDialogFlags{}, GTK_MESSAGE_WARNING,
                                          GTK_BUTTONS_YES_NO, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(box), title.c_str());
  // Enter declines: the question precedes replacing every business.
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_NO);
  g_signal_connect_data(
      box, "response", G_CALLBACK(on_question_response), new Question{std::move(done)},
      [](gpointer data, GClosure*) { delete static_cast<Question*>(data); }, GConnectFlags{});
  gtk_widget_show(box);
}

}  // namespace quintara::shell
