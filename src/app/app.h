// The one application object. Each module keeps its state in a field group declared in its own
// folder and defines the App methods of its features; see src/README.md.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/draw_list.h"
#include "app/shell_state.h"
#include "app/shell_types.h"
#include "app/text.h"
#include "base/release_later.h"
#include "branding/branding_state.h"
#include "editor/editor_state.h"
#include "gallery/gallery_state.h"
#include "library/library_state.h"
#include "transfer/transfer_state.h"

class App {
public:
    App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;
    ~App();

    // ---- lifetime and the frame loop (app/startup.cpp, app/shutdown.cpp, app/main_loop.cpp)
    bool init(int argc, char** argv);
    // Start-up's steps (app/startup.cpp), in init's order; a failing step has logged why.
    bool findFolders();
    bool readUserFiles();
    bool startSdl();
    bool openWindow();
    bool createRenderer();
    void openAudio();
    void openFirstController();
    void showTitleScreen();
    // A test's injected fault at this start-up step (App::seams).
    bool startupFaultAt(StartupStep step) const;
    void shutdown();
    void poll();
    // The event pump's steps (app/input.cpp), in poll's order: the frame's edges cleared, each
    // event handled, the controller's triggers and stick read, a cue for each pad edge.
    void clearInputEdges();
    void handleEvent(const SDL_Event& event);
    void loseFocus();
    void keyDown(const SDL_KeyboardEvent& event);
    void runShortcut(SDL_Keycode key, Uint16 mods);
    void keyUp(SDL_Keycode key);
    void mouseButton(const SDL_MouseButtonEvent& event);
    void touchFinger(const SDL_TouchFingerEvent& event);
    void pointerPress();
    void pointerRelease();
    void controllerButton(const SDL_ControllerButtonEvent& event);
    void controllerDevice(const SDL_ControllerDeviceEvent& event);
    // Takes ownership of SDL's copy of the dropped path.
    void dropFile(char* file);
    void readControllerAxes();
    void cuePadEdges();
    void update();
    void handleKeys();
    // One frame: poll, update, draw, present. Tests call the steps one by one to read pixels
    // before the present.
    void runFrame();
    // After a frame: waits out the rest of the refresh interval when the frame came back sooner
    // (no vertical sync on virtual displays, remote sessions or the software renderer).
    void paceFrame();
    void drawFrame();
    void presentFrame();
    // SDL ticks in ms; the only clock of the program.
    std::uint32_t now() const;
    // While the release check or a gallery action runs, no widget takes a click and no key,
    // shortcut or gesture acts (none is kept for later), and the busy figure shows at once.
    bool inputHeld() const { return updateCheck.running || galleryLoad.holdsInput; }

    // ---- transitions, busy indicator, flash (app/transitions.cpp)
    void advanceTransition();
    void beginLoading();
    void endLoading();
    void renderTransition();
    void renderFlash();
    void renderBusyIndicator();
    // Runs work on a worker thread while this thread keeps the window showing the last frame with
    // the busy indicator over it; returns when work has ended. work must not touch App.
    void runShowingBusy(const std::function<void()>& work);

    // ---- drawing primitives (app/primitives.cpp)
    void fill(int x, int y, int w, int h, SDL_Color color);
    void rounded(int x, int y, int w, int h, int radius, SDL_Color color);
    void roundedOutline(int x, int y, int w, int h, int radius, int thickness, SDL_Color color);
    void drawTexture(SDL_Texture* texture, int x, int y, int w, int h);
    // A filled circle of the given diameter centred on (cx, cy).
    void disc(int cx, int cy, int diameter, SDL_Color color);

    // ---- widgets (app/widgets.cpp)
    // Each widget takes its rectangle in one value: pill("Open", {474, 469, 332, 62}, ...).
    bool hit(SDL_Rect area);
    // hit, and the click is taken: no control drawn later in the frame sees it.
    bool take(SDL_Rect area);
    int hoverLift(int x, int y, bool hovered);
    bool pill(const DrawnText& label, SDL_Rect area, bool selected, int fontSize, bool enabled,
              const std::string& cue);
    bool pill(const DrawnText& label, SDL_Rect area, bool selected, int fontSize, const std::string& cue);
    bool actionPill(const std::string& icon, const DrawnText& label, SDL_Rect area, bool selected, bool enabled,
                    const std::string& cue);
    bool actionPill(const std::string& icon, const DrawnText& label, SDL_Rect area, bool selected,
                    const std::string& cue);
    bool dangerPill(const DrawnText& label, SDL_Rect area, int fontSize, bool enabled);
    bool imagePill(const std::string& icon, SDL_Rect area, bool enabled, const std::string& cue);
    bool imageButton(const std::string& image, SDL_Rect area, const std::string& cue);
    void playControl(SDL_Rect area);

    // ---- text (app/text.cpp)
    TTF_Font* font(int size, bool bold = false);
    // Fallback face `which` of kFallbackFontFiles at a size (0, DejaVu, for characters the interface
    // font lacks), opened on first use; null if missing.
    TTF_Font* fallbackFont(int size, int which = 0);
    // The face of a FontRun: the interface font for 0, else its fallback.
    TTF_Font* fontFace(int size, int face);
    std::vector<FontRun> fontRuns(const std::string& text, int size);
    // Width and height of a line as drawn, each run measured in its own face.
    SDL_Point textSize(const std::string& text, int size);
    // A label fitted into `width` (fitLabel with this program's fonts), cached.
    FittedLabel fitted(const std::string& shown, int size, int width);
    // The words as they are shown: program wording through brandString, written text untouched.
    std::string shown(const DrawnText& text) const;
    // Draws the bytes given, as they are; the kit's calls below decide what they show first.
    void rawText(const std::string& text, int x, int y, int size, SDL_Color color, bool bold);
    // With maxWidth > 0 the text shrinks, then is cut with "…", to stay within maxWidth.
    void text(const DrawnText& text, int x, int y, int size, SDL_Color color, bool bold, int maxWidth = 0);
    void inkText(const DrawnText& text, int x, int y, int size, bool bold = false);
    void orangeText(const DrawnText& text, int x, int y, int size, bool bold = false);
    void centered(const DrawnText& text, int x, int y, int w, int h, int size, SDL_Color color, bool bold);

    // ---- images (app/images.cpp)
    SDL_Texture* image(const std::string& path);
    void drawImage(const std::string& path, int x, int y, int w, int h);
    SDL_Texture* whiteImage(const std::string& path);
    void background();

    // ---- sound cues (app/cues.cpp)
    void loadCues();
    void playEvent(const std::string& event, const std::string& cue);
    void playCue(const std::string& cue);

    // ---- preferences, identifiers (app/preferences.cpp, app/new_id.cpp)
    void savePreferences();
    std::string newId(const char* purpose) const;

    // ---- dialogs and text entry
    // Runs the open dialog's own tear-down (stopping a LAN server, releasing a picture) and closes it.
    void closeModal();
    // B's plain close of a dialog: the cancel cue, and the dialog gone.
    void cancelDialog();
    // Draws the veil, the sliding panel and, for the kinds modalHasFrameClose names (Folder Options,
    // Custom Branding, Export, Credits, Editor Options, and Import Image without a picture), the
    // Close button; the kind's contents draw inside the panel rectangle (x, y, w, h) passed to them
    // and begin with modalTitle where they have a title.
    void renderModal();
    void modalTitle(const DrawnText& title, int x, int y, int w);
    void renderToast();
    // Shows a message in the toast for 2500 ms, replacing the one shown; the words are taken as
    // shown (branded unless written) when it is set.
    void setToast(const DrawnText& message);
    // Contents of the dialog kinds, each inside the panel (x, y, w, h).
    void renderCredits(int x, int y, int w, int h);
    void renderTextEntry(int x, int y, int w, int h);
    void renderSoundDialog(int x, int y, int w, int h);
    void renderEditorOptions(int x, int y, int w, int h);
    void renderTakePhoto(int x, int y, int w, int h);
    void renderAddPhoto(int x, int y, int w, int h);
    void renderUploadPhoto(int x, int y, int w, int h);
    void renderImportImage(int x, int y, int w, int h);
    void renderCustomBranding(int x, int y, int w, int h);
    void renderRemoveFromGallery(int x, int y, int w, int h);
    void renderChooseChannel(int x, int y, int w, int h);
    void renderPostToGallery(int x, int y, int w, int h);
    void renderGalleryTerms(int x, int y, int w, int h);
    void renderUpdateAvailable(int x, int y, int w, int h);
    // Closes the open note and shows the library. A changed, unlocked note that cannot be saved
    // stays open (the save's toast says why) and the result is false.
    bool closeOpenNote();
    // Puts next in place of the open note's document. The old one is freed on a worker: a long
    // note's frames take seconds to give back, which would hold the window.
    void replaceDocument(dulk::Document next);
    // Every opener of the text entry: what it edits, the text it starts from, and text input on.
    void openTextEntry(TextEntryKind kind, const std::string& text);
    void applyText();
    void textEntryKey(const SDL_KeyboardEvent& key);
    void textEntryInput(const char* text);

    // ---- shell screens
    void renderTitle();
    void renderPlayer();
    void renderCommentPad();
    void renderSettings();
    // The settings screen's release check.
    void startUpdateCheck();

    // ---- branding (branding/)
    std::string brandString(const std::string& text) const;
    SDL_Texture* loadBrandingLogo(const std::string& path);
    // Start-up's branding steps: the names and the custom logo's path before SDL starts, the busy
    // frames and the title logo once the renderer exists.
    void readBrandingSettings();
    void loadBrandingImages();
    // Takes up a portal save: names checked, a pending logo and eight pending frames installed.
    void consumeBrandingConfig();
    // Stops a portal that neither the Custom Branding dialog nor one of its name entries shows.
    void stopUnseenBrandingPortal();
    // The Custom Branding dialog's actions. A name entry starts from the saved name; its commit
    // refuses a name that breaks the name rule (false, the reason toasted) and rewrites
    // "branding.ini" from the saved names with this one changed.
    void openBrandingNameEntry(TextEntryKind kind);
    bool commitBrandingName(TextEntryKind kind, const std::string& typed);
    void chooseTitleLogo();
    void restoreDefaultLogo();
    // The running portal's page in this computer's browser, with a toast either way.
    void openPortalPage();
    // Stops the portal and forgets the address and code the dialog showed.
    void stopBrandingPortal();
    // B closes the dialog and stops the portal, except while the portal is starting.
    void customBrandingKeys(std::uint32_t pressed);
    // The Settings screen's branding bundle in and out.
    void importBranding();
    void exportBranding();

    // ---- editor (editor/)
    void closeAudioMenu();
    void closePhotoCapture();
    // Frees the photo dialogs' picture and its preview.
    void releasePhoto();
    void consumeAudioUpload();
    SDL_Rect desktopPhotoBounds();
    void drawCurrentFrame(int x, int y, int w, int h, bool onionSkin);
    void importAudio();
    void insertFrame(bool paste);
    void invalidateFrames();
    void markDirty();
    void openPhotoAlbum();
    void previewDesktopPhoto(SDL_Surface* surface, bool fromCamera);
    void pushUndo();
    void rebuildAudio();
    void undo();
    void redo();
    void renderCanvas();
    void renderSequence();
    void setFrame(std::uint64_t frame, bool cue, const char* event = nullptr);
    void startDesktopCamera();
    void startPlayback();
    void stopPlayback(bool cue);
    void strokeAt(int x, int y, bool toComment);
    // The open note and the editor's state groups as the editing cores see them.
    editor::EditContext editContext();
    // Another note has just become the open note: playback stops, and undo steps, fill wave, frame
    // textures and playable audio of the old one are dropped. Every open, new, import and gallery
    // load calls it.
    void noteReplaced();
    void beginFillWave(int x, int y);
    void eraseFrame();
    void copyFrame();
    // Clears the current layer as one undo step: from the canvas menu only when it holds
    // something, from the X button always.
    void clearLayer(bool fromMenu);
    SDL_Texture* frameTexture(std::uint64_t index);
    void drawLockIcon(int x, int y);
    void playFrameSound();
    void startBgmAtCurrentFrame();
    // Per-frame update steps, in the order App::update calls them.
    void stepFillWave();
    // Converts the next rows of a running photo conversion into its layer.
    void stepPhotoConversion();
    void stepPlayback();
    void stepHeldFrames();
    // A press on the canvas screen: the open menu closes when the press lands off it and off its
    // button; true when the press is on a control.
    bool takeCanvasPress();
    // The pointer and stick gestures of the current screen: canvas drawing and stick pan, the
    // comment pad, the comment list's drag and stick scroll.
    void updateScreenGestures();
    // The canvas menu's pop-out and the slide of the canvas controls.
    void updatePanelAnimations();
    // The sequence screen's Back control: refused with the lock toast for a locked note.
    bool enterCanvasFromSequence();
    // The editor's screens' and dialogs' pad keys (editor/editor_keys.cpp); false ends the frame's
    // keys. canvasWheel zooms by the wheel and keeps the pan in range, every canvas frame.
    bool sequenceKeys(std::uint32_t pressed);
    bool canvasKeys(std::uint32_t pressed, std::uint32_t released, std::uint32_t held);
    void canvasWheel(int wheel);
    bool playerKeys(std::uint32_t pressed);
    void soundDialogKeys(std::uint32_t pressed);
    void editorOptionsKeys(std::uint32_t pressed);
    void addPhotoKeys(std::uint32_t pressed);

    // ---- sound tracks and the Sound dialog (editor/sound_import.cpp, editor/sound_dialog.cpp)
    bool importAudioFile(const std::string& path, const std::string& name, int slot);
    bool installAudio(std::vector<std::int16_t> samples, int slot, const std::string& name, bool trimmed);
    // The canvas pop-out's sound item: stops playback, selects BGM, lists the import folder, opens the dialog.
    void openAudioMenu();
    // Actions shared by the Sound dialog's controls and its keys.
    void selectAudioTrack(int track, bool stopPreview);
    void toggleTrackCue();
    void setMusicTiming(bool attached);
    // Starts or stops the preview on channel 4; from the A key an empty track says so in the toast.
    void previewAudioTrack(bool fromKey);

    // ---- photo import (editor/photo_import.cpp, editor/photo_dialogs.cpp)
    // An image file chosen in the album or dropped on the canvas: its size is checked from the header
    // before it is decoded. Ignored while the webcam worker owns the picture.
    void importPhotoFile(const std::string& path);
    // "Upload from Another Device" (and its key): the Upload Photo dialog and the photo page's start.
    void startPhotoUploadPage();
    // Closing a photo dialog (Cancel, Close, B): nothing while the webcam worker runs, nor for B
    // while the photo page is starting.
    void closePhotoDialog(bool fromKey);
    void usePhotoImage();
    // Starts converting App::photo.pixels into App::photo.layer of the current frame, pinned to this
    // note, frame and layer; the caller has filled the pixels (fromPreview: 640 wide, else 600).
    void beginPhotoConversion(bool fromPreview);

    // ---- note library (library/)
    // Writes the open note now (after a save in flight, which it waits for).
    bool saveDocument(bool force);
    // The autosave step of update(): 1.5 s after the last change, starts writing the note on a worker
    // from a snapshot; the result is applied by collectSave (an edit made meanwhile keeps it dirty).
    void autosave();
    // The update step that applies a finished worker save; waitForSave applies it after waiting.
    void collectSave();
    void waitForSave();
    void scanLibrary();
    // scanLibrary with the reading of the notes on a worker (start-up); the list is empty until
    // finishLibraryScan takes it: at once when asked to wait, otherwise once the worker is done.
    void startLibraryScan();
    void finishLibraryScan(bool wait);
    void scanImports();
    SDL_Texture* thumbTexture(const Item& item);
    void openItem(std::uint64_t index, bool edit);
    void openDesktopNote(const std::string& path);
    void newDocument();
    void deleteDocument();
    // False when the delete dialog has no file to remove (the sequence screen's note was never saved).
    bool canDeleteNote() const;
    // The title of the note the delete dialog removes, as the details show it; empty when none.
    std::string deleteNoteTitle() const;
    void exportDocument(ExportKind kind);
    void renderLibrary();
    void renderDetails(bool gallery);
    // handleKeys' part for the library and local details screens (pressed pad bits, no dialog open).
    void libraryKeys(std::uint32_t pressed);
    void detailsKeys(std::uint32_t pressed);
    // The library dialogs' contents inside the panel (x, y, w, h), and their keys.
    void renderFolderOptions(int x, int y, int w, int h);
    void renderExportDialog(int x, int y, int w, int h);
    void renderDeleteDialog(int x, int y, int w, int h);
    void folderOptionsKeys(std::uint32_t pressed);
    // The New Folder text entry's commit: keeps letters, digits, spaces, '-' and '_' of the typed
    // name; a non-empty name becomes the current folder (made when missing) and is listed.
    void createLibraryFolder(const std::string& typed);
    void exportDialogKeys(std::uint32_t pressed);
    void deleteDialogKeys(std::uint32_t pressed);

    // ---- gallery client and release check (gallery/)
    bool loadIdentity();
    // The one gateway of gallery requests: prefix, Content-Type and, for changing requests, the
    // challenge and signature headers, all within limitMs, ended early when galleryLoad.cancel is
    // raised. Reads only `user` and that flag: the gallery worker calls it.
    bool galleryRequest(const std::string& method, const std::string& path, const std::vector<std::uint8_t>& body,
                        const std::string& contentType, long limitMs, std::vector<std::uint8_t>& response,
                        int& status, std::string& error) const;
    void enterGallery();
    void openGalleryPage(const std::string& path);
    void backFromGalleryPage();
    void activateGalleryButton(std::uint64_t index);
    void refreshGallery();
    void moveGallerySelection(std::uint32_t bits, std::uint64_t& selection, std::uint64_t count, int columns);
    void loadGalleryProfile(const std::string& fingerprint, Screen backScreen, int page);
    void leaveGalleryProfile();
    void openGalleryItem(std::uint64_t index);
    void addGalleryCoin();
    void updateGalleryRelationship(const std::string& action);
    void refreshGalleryComments();
    void postGalleryComment();
    // The text entry's gallery commits: the bio of the user's own room, and the connection code
    // that links this installation to a web account (its "Get a connection code" opens the gallery
    // site's page that shows one).
    void saveGalleryBio(const std::string& bio);
    void linkGalleryAccount(const std::string& entered);
    void openGalleryConnectionsPage();
    void loadGalleryPostChannels();
    void finishGalleryLoad(bool ok);
    void performGalleryUpload(std::uint64_t index, bool locked, const gallery_page::Button& channel);
    void deleteGalleryItem();
    // The details screen's "Upload to Gallery": the selected library entry, kept by its file, and
    // the channel dialog.
    void startGalleryPost();
    // Leaving a room: the listing put aside when it was entered comes back.
    void restoreSavedListing();
    // The gallery details and their actions (gallery/details_view.cpp, gallery/actions.cpp). The
    // note looked at is recorded as the details are entered from the listing or a room
    // (trackGalleryDetails, once per frame); the actions find it again by its gallery id.
    void trackGalleryDetails();
    void recordShownGalleryEntry();
    void renderGalleryDetails();
    bool galleryDetailsKeys(std::uint32_t pressed);
    // Selects the listed entry with this gallery id and records it as the one shown; false, with a
    // toast, when it is no longer listed.
    bool selectGalleryNote(const std::string& galleryId);
    void openGalleryComments(const std::string& galleryId);
    void openRemoveFromGallery();
    void watchShownGalleryNote();
    // The Save download: the shown note, verified, into the current library folder.
    void saveGalleryItem();
    void startUpdateDownload();
    static int updateThreadEntry(void* app);
    void renderGalleryPage();
    void renderGallery();
    void renderGalleryProfile();
    void renderComments();
    // The one background gallery exchange (gallery/gallery_load.cpp): a load, or an action whose
    // reply the context says how to apply. Callers check galleryLoad.busy first; the start refuses
    // anyway (false, nothing sent) while an exchange is busy or its worker still exists.
    bool startGalleryLoad(GalleryLoadKind kind, const std::string& path, std::vector<std::uint8_t> body,
                          const GalleryExchangeContext& context = {});
    static int galleryLoadThread(void* app);
    // An entry's preview as a cached texture; null for none or one that is not a PNG or JPEG of at
    // most 4096 x 4096 pixels.
    SDL_Texture* galleryPreviewTexture(const Item& item);
    // The gallery screens' and dialogs' pad keys (gallery/gallery_keys.cpp); false ends the frame's keys.
    bool galleryListingKeys(std::uint32_t pressed);
    bool galleryPageKeys(std::uint32_t pressed);
    bool galleryProfileKeys(std::uint32_t pressed);
    bool commentsKeys(std::uint32_t pressed);
    void commentsWheel(int wheel);
    bool commentPadKeys(std::uint32_t pressed);
    void galleryTermsKeys(std::uint32_t pressed);
    void updateAvailableKeys(std::uint32_t pressed);
    void removeFromGalleryKeys(std::uint32_t pressed);
    void chooseChannelKeys(std::uint32_t pressed);
    void postToGalleryKeys(std::uint32_t pressed);
    // "I agree" of the terms dialog: remembered in "gallery-terms-accepted-v2".
    void acceptGalleryTerms();
    // Leaves the terms dialog for the library, the terms still unaccepted.
    void declineGalleryTerms();
    // The release check's worker body: performs updateCheck.task on the calling thread.
    void runUpdateTask();

    // ---- transfer server (transfer/)
    void requestServerStart(ServerStartTask task);
    // Stops the server of the task and starts it again with a new pairing code.
    void renewPairingCode(ServerStartTask task);
    // When wrong codes locked pairing: says so in `line` (its height is the font size; the text
    // starts at its left or is centred) and offers "New code" in `button`. False, drawing nothing,
    // when pairing is not locked.
    bool pairingLockNotice(transfer::PairingLock lock, ServerStartTask task, SDL_Rect line, SDL_Rect button,
                           bool centred = false);

    // ---- the two LAN servers, declared first so that they are released last (portal, then the
    // transfer server); their destructors stop them
    UploadState upload;
    PortalState portal;

    // ---- core fields
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    // The frame's drawing: every draw call goes through it, and an unchanged frame is not redrawn.
    DrawList drawList;
    SDL_GameController* controller = nullptr;
    bool sdlStarted = false;
    bool imageStarted = false;
    bool fontsStarted = false;
    bool audioOpen = false;
    bool modalWidgetsLive = false;
    bool running = true;
    std::string assetDir;
    std::string dataDir;
    std::string exportDir;
    std::string importDir;
    std::map<std::string, SDL_Texture*> imageCache;
    std::map<std::string, SDL_Texture*> whiteImageCache;
    std::map<std::pair<int, bool>, TTF_Font*> fontCache;
    std::map<std::pair<int, int>, TTF_Font*> fallbackFontCache;
    std::unordered_map<std::string, SDL_Texture*> textCache;
    std::unordered_map<std::string, FittedLabel> labelFits;
    std::unordered_map<std::uint64_t, float> hoverLifts;
    std::map<std::string, Mix_Chunk*> cues;
    ScreenState screen;
    Modal modal = Modal::None;
    std::int32_t modalSelection = 0;
    Screen settingsReturn = Screen::Library;
    std::uint32_t swapCueTicks = 0;
    bool yComboUsed = false;

    // ---- field groups
    SeamState seams;
    FramePacingState pacing;
    LoadingState loading;
    FlashState flash;
    ModalAnimState modalAnim;
    TextEntryState textEntry;
    ToastState toast;
    PreferencesState preferences;
    InputState input;
    PadState pad;
    ServerStartState serverStart;
    BrandingState branding;
    NoteState note;
    base::ReleaseLater releasedDocuments;  // frees what replaceDocument put aside
    EditorState editor;
    ToolState tools;
    StrokeState stroke;
    CanvasViewState canvasView;
    PlaybackState playback;
    ClipboardState clipboard;
    HistoryState history;
    PressState press;
    FillWaveState fillWave;
    PhotoState photo;
    CameraState camera;
    TrackAudioState trackAudio;
    FrameCacheState frameCache;
    AudioMenuState audioMenu;
    LibraryState library;
    UserState user;
    UpdateCheckState updateCheck;
    GalleryState gallery;
    GalleryProfileState galleryProfile;
    GalleryPageState galleryPage;
    CommentsState comments;
    GalleryPostState galleryPost;
    GalleryLoadState galleryLoad;
    bool galleryTermsAccepted = false;
    bool detailsExpanded = false;
    bool panDragging = false;
};

// The start-up log "startup.log" in the data folder, one line per call, echoed to standard error.
void logStartup(const std::string& message, bool fresh = false);

// SDL_main's body: init, the frame loop, shutdown. Returns the process exit code.
int runApp(App& app, int argc, char** argv);
// The refresh interval in microseconds of a display rate in Hz; 60 Hz when the rate is unknown (0 or less).
std::uint64_t refreshIntervalMicros(int refreshHz);
// How long to wait after a frame that took `elapsedMicros`, so that frames are `intervalMicros` apart.
std::uint64_t paceWaitMicros(std::uint64_t elapsedMicros, std::uint64_t intervalMicros);
