#pragma once
#include "core/Rect.h"
#include "decor/CRectList.h"
#include "decor/DecorTypes.h"
#include "graphics/draw/CDrawState.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CBlendSetting;
class CCodeNode;
class CCommand;
class CDecor;
class CDecorObserver;
class CFlipSetting;
class CFocusInterface;
class CImage;
class CRenderList;
class CSamplingSetting;
class CScriptHost;
class CStage;
class CTileGrid;
class CTintSetting;
class CVariant;

// A decor's "repaint me" mark. Whoever sets it (the base or a kind marking
// itself) also wakes the decor's subtree from rest, so the frame walks it
// again; see CDecor::IsAtRest.
class CDirtyFlag {
public:
    explicit CDirtyFlag(CDecor& owner, bool value = false) : m_owner(owner), m_value(value) {}
    CDirtyFlag(const CDirtyFlag&) = delete;
    CDirtyFlag& operator=(const CDirtyFlag&) = delete;
    inline CDirtyFlag& operator=(bool value);
    operator bool() const { return m_value; }

private:
    CDecor& m_owner;
    bool m_value;
};

// A node of the scene graph: everything on screen is a decor in one tree per
// stage. A parent owns its children. A destroyed child is not freed during
// the frame: it waits in its parent's removed set until the parent's next
// BeginFrame, so every loop over children stays valid when a callback
// destroys a decor. Observers, hosts and the stage are not owned.
//
// Coordinates: a decor's placement maps its child space into its parent's
// space; it paints itself in its own space, shifted by the origin. Rects are
// right- and bottom-exclusive.
class CDecor {
public:
    using ChildMap = std::map<std::string, CDecor*>;

    CDecor(int32_t x, int32_t y, int32_t depth);
    // Copies every field of a prototype (never attached, no children,
    // observers, pending regions or actions).
    CDecor(const CDecor& other);
    CDecor& operator=(const CDecor&) = delete;

    // ---- The table every kind implements --------------------------------
    virtual void LoadResources() = 0;
    // Removes the children (they are told as by Destroy's last step) and
    // deletes the removed ones; tells neither host nor observers except
    // that handles still watching are cleared.
    virtual ~CDecor();
    virtual void Activate() = 0;
    virtual void Destroy() = 0;
    virtual void Release() = 0;
    virtual CDecor* Clone() const = 0;
    virtual void BeginFrame() = 0;
    virtual void Update(uint32_t milliseconds) = 0;
    virtual void PrepareDraw(const CDrawState& state) = 0;
    // Paints the subtree without dirty rects or occlusion.
    virtual void DrawTree(CImage& target, const CDrawState& state, const CIntRect* clip, int32_t composition);
    // Paints the subtree inside one rectangle through a render list.
    virtual void DrawTreeToList(CImage& target, const CDrawState& state, const CIntRect& rect, int32_t composition);
    // A string command value; kinds react by name.
    virtual void Command(const CCommand& command) = 0;
    // Starts a compiled command on this decor; answers the result of a
    // command that executes at once (false for every other kind).
    virtual bool ApplyCommand(const CCodeNode& command) = 0;
    virtual void Pause();
    virtual void Resume();
    virtual void Lock() {}
    virtual void Unlock() {}
    virtual int32_t GetClassId() const = 0;
    virtual void GetSize(int32_t& width, int32_t& height) const = 0;
    virtual void GetLocalRect(CIntRect& rect) const = 0;
    // The area the decor paints, in its own coordinates.
    virtual void GetDrawRect(CIntRect& rect) const = 0;
    virtual bool IsDrawable(const CDrawState& state) const = 0;
    virtual bool IsOpaque(const CDrawState& state) const = 0;
    virtual bool IsHittable(const CDrawState& state) const;
    // Over the decor and its subtree; a silent decor hides its subtree from
    // the first two when `respectSilent` is set and always from the third.
    virtual bool IsActingTree(int32_t channel, bool respectSilent) const;
    virtual bool IsActionStartedTree(int32_t channel, bool respectSilent) const;
    virtual uint32_t GetRestActionTimeTree(int32_t channel) const;
    virtual bool IsActing(int32_t channel) const = 0;
    virtual bool IsActionStarted(int32_t channel) const = 0;
    virtual uint32_t GetRestActionTime(int32_t channel) const = 0;
    // (x, y) in the space the state maps from; `force` tests decors whose
    // hit mode is "None" as if it were "Detail".
    virtual bool HitTestSelf(double x, double y, const CDrawState& state, bool force) = 0;
    virtual bool HitTestTree(double x, double y, const CDrawState& state, bool force);
    // A box (under `state`, as HitTestSelf takes it) outside which the
    // decor's own hit test never answers, when the kind knows one (false
    // otherwise). Asked only of resting decors, whose kind is exact.
    virtual bool GetSelfHitBox(const CDrawState& state, CIntRect& box) const {
        (void)state, (void)box;
        return false;
    }
    virtual bool HitTestNamed(double x, double y, const CDrawState& state, bool force, std::string& name);
    // The hit walk's part over the draw list, topmost first, from the child
    // below index `end` down; `childState` is the state the children are
    // tested under.
    bool HitTestChildrenBelow(size_t end, double x, double y, const CDrawState& childState, bool force,
                              std::string* name);
    // Where the hit walk without force can answer in a resting subtree
    // tested under `state`: false when a kind in it knows no box
    // (anywhere), else `box` (empty: nowhere). Only for a resting subtree.
    bool GetRestingHitBox(const CDrawState& state, CIntRect& box);
    virtual void OnChanged();
    virtual void MarkDirtyTiles(CTileGrid& grid, const CDrawState& state, const CIntRect* clip, bool markCover);
    // Whether marking the decor while its subtree rests gives the grid its
    // recorded covers and nothing else; a kind that marks more of its own
    // (what a Copy shows) answers false.
    virtual bool MarksOnlyRestCovers() const { return true; }
    // Appends the decor's shown area and pending regions (and its
    // descendants') mapped through the state and cut to the clip.
    virtual void HandOverRegions(CRectList& list, const CDrawState& state, const CIntRect* clip, bool clear);
    virtual void CommitDirty();
    // Whether the decor itself has nothing to do from one frame to the next
    // while nothing changes it: no action or transition running, time at
    // its parent's pace, no marks of its own. Only a kind that knows all its
    // per-frame work answers for its exact class (a kind derived from it
    // may add work and is never at rest unless it says so too). A subtree
    // whose decors are all at rest after a frame's commit rests: the frame
    // passes skip it until something wakes it (WakeTree).
    virtual bool IsAtRest() const { return false; }
    // Whether the frame passes (BeginFrame, Update, PrepareDraw) do nothing
    // at all for the decor while its subtree rests, so a parent's pass may
    // pass it by unasked. Only a kind that knows all three answers, for its
    // exact class.
    virtual bool IsFramePassIdleWhileResting() const { return false; }
    // Ends the rest of the decor's subtree and of every resting ancestor's.
    void WakeTree() {
        if (m_restingTree) WakeRestingTree();
    }
    // Whether the decor keeps a clock of its own that runs on while it
    // rests (a typed-out text's): it rests only where the time that reaches
    // it is its parent's unchanged, and when it wakes it catches up with
    // the milliseconds it would have been given meanwhile
    // (CatchUpRestTime), so what reads the clock later reads the same.
    virtual bool KeepsTimeAtRest() const { return false; }
    // The time the resting decor missed, given once as it wakes.
    virtual void CatchUpRestTime(uint64_t milliseconds) { (void)milliseconds; }
    virtual void CollectDraws(const CDrawState& state, CRenderList& list, const CIntRect* clip);
    // CollectDraws' walk of the decor and its subtree.
    void CollectTree(const CDrawState& state, CRenderList& list, const CIntRect* clip);
    virtual void SetParentVisible(bool parentVisible);
    virtual bool GetChildClip(CIntRect& rect) const {
        (void)rect;
        return false;
    }
    virtual void GetChildTransform(CDrawState& state);
    virtual void OnShow() {}
    virtual void OnHide() {}
    virtual void OnEnterBegin(uint32_t milliseconds) { (void)milliseconds; }
    virtual void OnEnterEnd(uint32_t milliseconds) { (void)milliseconds; }
    virtual void OnExitBegin() {}
    virtual void OnExitEnd() {}
    // Tells every observer that the decor leaves its parent.
    virtual void NotifyObservers();
    virtual bool IsControl() const { return false; }
    virtual bool Is3D() const { return false; }
    // Where a 3-D node's stage last projected it (off-screen pixels).
    virtual CRealPoint GetProjectedPoint() const { return {}; }
    virtual CSamplingSetting* GetSamplingSetting() = 0;
    virtual CBlendSetting* GetBlendSetting() = 0;
    virtual CFlipSetting* GetFlipSetting() = 0;
    virtual CTintSetting* GetTintSetting() = 0;
    virtual CFocusInterface* GetFocusInterface() { return nullptr; }
    // What the children and the opacity chain inherit.
    virtual void GetLocalTransform(CDrawState& state) const;
    // How the decor paints itself: origin, extra transform, placement.
    virtual void GetLocalTransformWithOrigin(CDrawState& state) const;
    // The parent's state followed by this decor's own painting transform.
    CDrawState ComposeLocal(const CDrawState& parent) const;
    virtual void LocalToGlobal(double& x, double& y);
    virtual void GetGlobalDrawState(CDrawState& state);
    // What this decor puts between its own transform and one child's (a
    // SubStage's layer); nothing for most decors.
    virtual void ComposeChildLayer(const CDecor& child, CDrawState& state) const { (void)child, (void)state; }
    // The global state this decor's own transform composes onto: the
    // parent's, with the layer the parent keeps this decor in.
    void GetParentGlobalState(CDrawState& state);
    virtual void GetGlobalOpacity(double& opacity);
    virtual void GetGlobalTempo(double& tempo) const;
    virtual void SetCreatorHost(CScriptHost* host) { m_creatorHost = host; }
    virtual CScriptHost* GetHost() const { return m_host; }
    virtual CScriptHost* GetChildHost() { return m_host; }
    virtual CScriptHost* GetRootHost();
    virtual void OnAttached();
    virtual void OnDetached();
    // Whether drawing this decor draws `decor`: it lies below this decor or
    // below the target of a Copy drawn on the way (never this decor itself
    // unless a Copy leads back to it).
    bool Contains(const CDecor* decor) const;
    // The pixels the decor's own drawing claims, for `rect` of its draw
    // rect under its painting state: what is painted there and, for an
    // opaque decor, what it hides. Edges rounded each on its own unless the
    // kind places its pixels otherwise.
    virtual void MapPaintRect(const CDrawState& paint, CIntRect& rect) const { paint.TransformRect(rect); }
    // The rect a draw is collected in, for `rect` of its draw rect under its
    // painting state: an opaque decor's paint rect (it hides what lies
    // there); any other decor's every touched pixel, so a redraw cut to it
    // leaves out nothing a full draw paints.
    void MapCollectRect(const CDrawState& paint, CIntRect& rect, bool opaque) const;
    // The decor drawn besides this one's own subtree (a Copy's target).
    virtual const CDecor* GetDrawnTarget() const { return nullptr; }
    // A slot of the table that no kind uses; kept so kinds line up with it.
    virtual void Reserved(const CVariant& value) { (void)value; }
    virtual void DrawSelf(CImage& target, const CDrawState& state, const CIntRect& clip, int32_t composition) = 0;
    // Whether DrawSelf may run on several threads at once, each with its own
    // clip: it then changes nothing but the target's pixels inside the clip,
    // reads only what stays as it is during the frame's draw, and gives
    // every pixel the value one draw with a larger clip would. Asked before
    // each frame's draw; the rest draw on the frame's own thread, in order.
    virtual bool DrawsInParallel() const { return false; }
    // Records the descendants' screen areas in this decor's pending regions
    // before a change of transform, entry or visibility.
    virtual void Invalidate(const CIntRect* clip, bool clear);
    virtual void StepActions(uint32_t milliseconds) = 0;
    virtual void AccumulateDrawnRect(const CDrawState& state, const CIntRect* clip) = 0;
    virtual void MarkOwnDirtyTiles(CTileGrid& grid, const CDrawState& state, const CIntRect* clip);
    virtual void MarkChildrenDirtyTiles(CTileGrid& grid, const CDrawState& state, const CIntRect* clip,
                                        bool markCover);

    // ---- Properties ----------------------------------------------------
    // Each setter does nothing when the values are already stored; otherwise
    // the descendants' shown areas are handed over first, so the old place
    // is repainted.
    void SetPosition(double x, double y);
    void SetScale(double sx, double sy);
    void SetAngle(double degrees);
    void SetOpacity(double opacity); // clamped to 0..1
    // The children keep their place relative to the decor's picture.
    void SetOrigin(double ox, double oy);
    void SetExtraTransform(const CDrawState& state);
    void SetExtraActive(bool active) {
        WakeTree();
        m_extraActive = active;
    }
    bool IsExtraActive() const { return m_extraActive; }
    const CDrawState& GetExtraTransform() const { return m_extraTransform; }

    double GetX() const { return m_placement.x; }
    double GetY() const { return m_placement.y; }
    double GetScaleX() const { return m_placement.scaleX; }
    double GetScaleY() const { return m_placement.scaleY; }
    double GetAngle() const { return m_placement.rotation; }
    double GetOpacity() const { return m_placement.opacity; }
    // The offsets of the origin transform (the origin negated).
    double GetOriginOffsetX() const { return m_originBlock.x; }
    double GetOriginOffsetY() const { return m_originBlock.y; }
    bool HasOrigin() const { return m_hasOrigin; }

    int32_t GetVersion() const { return m_version; }
    void SetVersion(int32_t version) { m_version = version; }
    bool IsActive() const { return m_active; }
    bool IsPaused() const { return m_paused; }
    bool IsEntered() const { return m_entered; }
    bool IsVisible() const { return m_visible; }
    bool IsDirty() const { return m_dirty; }
    bool IsChanged() const { return m_changed; }
    // Whether the subtree rests (see IsAtRest).
    bool IsRestingTree() const { return m_restingTree; }
    // How many times the subtree started to rest: while it rests with the
    // same count, nothing in it changed since.
    uint32_t GetRestStarts() const { return m_restStarts; }
    // The milliseconds the decor has handed its children so far. A resting
    // decor hands on what reaches it, so its count runs on with its
    // parent's while it rests; a resting root counts what it is given.
    uint64_t GetPassedTime() const {
        // Each resting decor adds what its parent handed on since it
        // started to rest (the sums wrap as they cancel).
        uint64_t passed = 0;
        const CDecor* decor = this;
        for (; decor->m_restingTree && decor->m_parent; decor = decor->m_parent) {
            passed += decor->m_passedTime - decor->m_restParentTime;
        }
        return passed + decor->m_passedTime;
    }
    // A resting root was given `milliseconds` it did not update by.
    void AddRestingRootTime(uint32_t milliseconds) {
        if (m_restingTree && !m_parent) m_passedTime += milliseconds;
    }
    // Whether decors rest at all (on by default); tests compare the tree
    // that rests with the one that never does.
    static void SetResting(bool on) { s_resting = on; }
    // Wakes every resting decor that keeps a clock (KeepsTimeAtRest), so it
    // catches up now: called before anything changes how time reaches the
    // decors (a time scale, time dictated to them).
    static void WakeRestingClocks();
    void SetDirty() { m_dirty = true; }
    void SetPropagation(bool a, bool b, bool c, bool d);
    bool IsPropagating() const { return m_propagation[0] && m_propagation[1] && m_propagation[2] && m_propagation[3]; }
    bool IsFollowing() const { return m_follow; }
    void SetFollow(bool follow) {
        WakeTree();
        m_follow = follow;
    }
    int32_t GetDepth() const { return m_depth; }
    double GetTempo() const { return m_tempo; }
    // Negative and not-a-number rates stop the decor's time (0).
    void SetTempo(double tempo);
    int32_t GetHitMode() const { return m_hitMode; }
    // A resting subtree keeps where its hit tests can answer: a new mode
    // wakes it.
    void SetHitMode(int32_t mode) {
        if (mode != m_hitMode) WakeTree();
        m_hitMode = mode;
    }
    double GetDirection() const { return m_direction; }
    void SetDirection(double degrees) { m_direction = degrees; }
    bool IsSilent() const { return m_silent; }
    void SetSilent(bool silent) { m_silent = silent; }
    void SetReportDestroy(bool report) { m_reportDestroy = report; }
    void SetDestroyForbidden(bool forbidden) { m_destroyForbidden = forbidden; }
    const CIntRect& GetDrawnRect() const { return m_drawnRect; }
    const CIntRect& GetShownRect() const { return m_shownRect; }
    const CRectList& GetPendingRegions() const { return m_pendingRegions; }
    bool IsRegionsHandedOver() const { return m_regionsHandedOver; }

    // ---- Lifecycle -----------------------------------------------------
    void Show();
    void SetEntered(bool entered, bool recursive);
    void ShowChild(const std::string& path);
    // The same observer may be added twice; removal drops every occurrence.
    void AddObserver(CDecorObserver* observer);
    void RemoveObserver(CDecorObserver* observer);
    const std::vector<CDecorObserver*>& GetObservers() const { return m_observers; }

    // ---- Hosts and time ------------------------------------------------
    void SetStage(CStage* stage);
    void SetHost(CScriptHost* host);
    void SetRootHost(CScriptHost* host);
    CStage* GetStage() const { return m_stage; }
    CScriptHost* GetCreatorHost() const { return m_creatorHost; }
    CScriptHost* GetOwnRootHost() const { return m_rootHost; }
    double ComputeGlobalTempo() const;
    // The decor's own time for a step of its parent's `milliseconds`.
    uint32_t LocalElapsed(uint32_t milliseconds);
    bool IsVisibleOnScreen();
    void GetGlobalOrigin(double& x, double& y);
    void GetGlobalTransform(CDrawState& state);
    void GetGlobalTransformWithOrigin(CDrawState& state);

    // ---- Tree (names, paths, structure, depth) -------------------------
    CDecor* GetParent() const { return m_parent; }
    const ChildMap& GetChildren() const { return m_children; }
    const std::vector<CDecor*>& GetDrawList() const { return m_drawList; }
    // Counts the changes of the draw list (members or order), and the
    // times a child's subtree began or ended its rest: what an index over
    // the children (a hit grid) checks before it answers.
    uint32_t GetDrawListVersion() const { return m_drawListVersion; }
    uint32_t GetChildRestChanges() const { return m_childRestChanges; }
    // The children whose rest changed lately, kept from the first ask on:
    // an index over the children then looks again at those few instead of
    // at every child. `child` is the one of change number `change` (counted
    // as GetChildRestChanges counts); false when that change is not kept.
    void KeepRestChangeLog();
    bool GetRestChangeChild(uint32_t change, const CDecor*& child) const;
    bool IsRemovedChild(const CDecor* decor) const { return m_removedChildren.count(const_cast<CDecor*>(decor)) != 0; }
    size_t GetRemovedChildCount() const { return m_removedChildren.size(); }

    std::string GetName() const;
    // Fatal when `child` is not a child of this decor.
    std::string GetChildName(const CDecor* child) const;
    std::string GetFullName() const;
    std::string GetPathRelativeTo(CScriptHost* host) const;
    // 1 this decor, 2 the root host's root, 3 the host's root, 4 the stage's
    // root; other codes are fatal.
    CDecor* GetBaseDecor(int32_t code);

    CDecor* FindChild(const std::string& path);
    CDecor* FindByPath(const std::string& path);

    // Broadcasts: wildcards ("*") and comma-separated lists allowed; names
    // that address nothing are skipped.
    void CollectByPath(const std::string& path, std::vector<CDecor*>& list);
    void DestroyByPath(const std::string& path);
    void ApplyCommandByPath(const std::string& path, const CCodeNode& command);
    void SendCommandByPath(const std::string& path, const CCommand& command);
    void SendCommandTextByPath(const std::string& path, const std::string& name);
    bool ExistsByPath(const std::string& path);
    bool IsActingByPath(const std::string& path, int32_t channel, bool respectSilent);
    bool IsActionStartedByPath(const std::string& path, int32_t channel, bool respectSilent);
    uint32_t GetRestActionTimeByPath(const std::string& path, int32_t channel);

    // Structure changes refuse wildcards. AddChild neither activates nor
    // shows the decor.
    void AddChild(const std::string& path, CDecor* decor);
    // The decor leaves the tree alive and unowned (none when not found).
    CDecor* DetachChild(const std::string& path);
    void DestroyChild(CDecor* child);
    ChildMap::iterator DestroyChildAt(ChildMap::iterator position);
    void RenameChild(CDecor* child, const std::string& newName);
    void RenameByPath(const std::string& path, const std::string& newPath);
    void MoveToParent(const std::string& path, const std::string& newPath);

    // Equal depths draw in the order they arrived; SetDepth with the
    // current depth raises the decor above its equals.
    void SetDepth(int32_t depth);
    static void RaiseWithinDepth(CDecor* parent, CDecor* child);
    static void ChangeChildDepth(CDecor* child, int32_t depth, CDecor* parent);
    static void PlaceChildBefore(CDecor* parent, CDecor* child, CDecor* sibling);

    // Fatal on wildcards or missing names.
    void GetTransformByPath(const std::string& path, CDrawState& state);
    void GetPositionByPath(const std::string& path, double& x, double& y);

    // ---- Dirty regions and bounds ---------------------------------------
    bool HasDirtyTree() const;
    bool AnyRegionsHandedOver() const;
    bool AnyDrawable(const CDrawState& state);
    void UnionBounds(CIntRect& rect);
    void UnionDrawBounds(CIntRect& rect, const CDrawState& state, bool includeUnhittable);
    void UnionHitBounds(CIntRect& rect, const CDrawState& state);

protected:
    // CommitDirty's part for this decor alone: what it drew is now shown.
    void CommitOwnDirty();
    // Destroy's common body.
    void DestroyDecor();
    // Activate's common body.
    void ActivateDecor();
    // Takes every child out as Destroy's last step does.
    void RemoveAllChildren();
    void DeleteRemovedChildren();
    // Hands the child's areas to this decor and tells its observers.
    void RemoveChildRegions(CDecor* child);
    // Calls `visit` on every child in name order; a child destroyed or
    // detached by an earlier call is skipped and the walk goes on.
    template <class Visit>
    void ForEachChild(Visit visit);
    // ForEachChild for a frame pass: the children whose pass does nothing
    // while they rest (IsFramePassIdleWhileResting) are passed by while
    // they rest. The others are kept in a list that takes in the children
    // that woke and is made again when the children change (or many came
    // to rest); a call that wakes or changes children goes on as
    // ForEachChild does, after the child just visited.
    template <class Visit>
    void ForEachPassChild(Visit visit);
public:
    // Whether the frame passes pass resting children by (on by default);
    // tests compare it with the passes that visit every child.
    static void SetFramePassSkipping(bool on) { s_framePassSkipping = on; }
    // Whether marking and collecting take runs of resting children in one
    // go from their records (on by default) or visit each child; tests
    // compare the two.
    static void SetChildCoverRuns(bool on) { s_childCoverRuns = on; }
    // Counts the changes of every decor's children: while it stands still,
    // no decor changed its parent.
    static uint32_t GetChildrenChanges() { return s_childrenChanges; }

protected:
    template <class Visit>
    void ForEachChildFrom(ChildMap::iterator it, Visit visit);
    // A walk over the children under way: it holds the name of the child it
    // visits where the map keeps it, not a copy. Whatever erases that entry
    // (or clears the map) first copies the name into the walk, so the walk
    // still goes on after it. Walks on one decor nest, innermost first.
    class CChildWalk {
    public:
        explicit CChildWalk(CDecor& decor) : m_decor(decor), m_outer(decor.m_childWalks) { decor.m_childWalks = this; }
        ~CChildWalk() { m_decor.m_childWalks = m_outer; }
        CChildWalk(const CChildWalk&) = delete;
        CChildWalk& operator=(const CChildWalk&) = delete;
        mutable const std::string* name = nullptr;

    private:
        friend class CDecor;
        CDecor& m_decor;
        CChildWalk* m_outer;
        mutable std::string m_kept;
    };
    // Before the map's entry named `key` (the map's own string) is erased,
    // or with null before the map is cleared: the walks visiting it keep a
    // copy of its name.
    void KeepWalkedNames(const std::string* key) {
        for (CChildWalk* walk = m_childWalks; walk; walk = walk->m_outer) {
            if (!walk->name || walk->name == &walk->m_kept || (key && walk->name != key)) continue;
            walk->m_kept = *walk->name;
            walk->name = &walk->m_kept;
        }
    }
    // The integer bounds of `rect` mapped through the state, cut to the
    // clip, appended to the list when not empty.
    static void AppendMapped(CRectList& list, const CIntRect& rect, const CDrawState& state, const CIntRect* clip);
    void InsertIntoDrawList(CDecor* child, size_t from);
    void EraseFromDrawList(CDecor* child);

    int32_t m_version = kDefaultDecorVersion;
    bool m_active = false;
    bool m_paused = false;
    bool m_entered = false;
    // Mutable: the blocks cache the state built from their values.
    mutable CTransformBlock m_placement;
    mutable CTransformBlock m_originBlock;
    CDrawState m_extraTransform;
    bool m_extraActive = false;
    bool m_hasOrigin = false;
    bool m_propagation[4] = {true, true, true, true};
    bool m_follow = true;
    int32_t m_depth;
    double m_tempo = 1.0;
    int32_t m_hitMode = kHitDetail;
    double m_elapsedRemainder = 0.0;
    double m_direction = 0.0;
    bool m_visible = false;
    CDirtyFlag m_dirty{*this};
    bool m_changed = false;
    CIntRect m_drawnRect;
    CIntRect m_shownRect;
    CRectList m_pendingRegions;
    bool m_regionsHandedOver = false;
    CScriptHost* m_creatorHost = nullptr;
    CStage* m_stage = nullptr;
    CScriptHost* m_host = nullptr;
    CScriptHost* m_rootHost = nullptr;
    CDecor* m_parent = nullptr;
    ChildMap m_children;
    std::vector<CDecor*> m_drawList;
    std::set<CDecor*> m_removedChildren;
    bool m_silent = false;
    bool m_reportDestroy = false;
    bool m_destroyForbidden = false;
    std::vector<CDecorObserver*> m_observers;
    // Changes with m_children, so child loops re-find their place only
    // after a callback changed the map. Drawn from one count for all
    // decors, so that no two maps ever share a value.
    uint32_t m_childrenVersion = 0;
    // The walks over the children under way, innermost first.
    CChildWalk* m_childWalks = nullptr;
    void ChangedChildren() { m_childrenVersion = ++s_childrenChanges; }
    static inline uint32_t s_childrenChanges = 0;
    // The key this decor's entry has in its parent's children, found by
    // GetChildName and kept while the parent's map is unchanged (a changed
    // map may have freed the key).
    mutable const std::string* m_nameKey = nullptr;
    mutable const CDecor* m_nameKeyParent = nullptr;
    mutable uint32_t m_nameKeyVersion = 0;
    uint32_t m_drawListVersion = 0;
    uint32_t m_childRestChanges = 0;
    // The children of the last kRestLogSize rest changes, change n at
    // n % kRestLogSize, from change number `from` on.
    static constexpr uint32_t kRestLogSize = 32;
    struct CRestLog {
        uint32_t from = 0;
        std::array<const CDecor*, kRestLogSize> children{};
    };
    std::unique_ptr<CRestLog> m_restLog;
    void NoteRestChange(const CDecor* child) {
        if (m_restLog) m_restLog->children[m_childRestChanges % kRestLogSize] = child;
        ++m_childRestChanges;
    }
    // ForEachPassChild's list: the children, in name order, that a frame
    // pass cannot pass by (and some resting ones), with their keys, at the
    // children's version and the counts below. Only a child's waking or a
    // change of the map makes it miss one; a child that starts to rest is
    // passed by once the list is made again.
    std::vector<std::pair<const std::string*, CDecor*>> m_passChildren;
    uint32_t m_passChildrenVersion = 0;
    uint32_t m_passChildrenRests = 0;
    uint32_t m_passChildrenWakes = 0;
    bool m_passChildrenMade = false;
    // Children that woke (WakeTree) and that started to rest, counted apart.
    uint32_t m_childWakes = 0;
    uint32_t m_childRests = 0;
    // The children that woke since the list was made, so that it takes
    // them in without a walk over every child; past kWokenKept of them the
    // list is made again.
    static constexpr size_t kWokenKept = 16;
    std::vector<CDecor*> m_wokenChildren;
    bool m_wokenOverflow = false;
    void NoteWokenChild(CDecor* child) {
        NoteRestChange(child);
        ++m_childWakes;
        if (m_wokenChildren.size() < kWokenKept) m_wokenChildren.push_back(child);
        else m_wokenOverflow = true;
        for (CChildRuns* runs : {m_childCovers.get(), m_childReach.get()}) {
            if (!runs) continue;
            if (runs->woken.size() < kWokenKept) runs->woken.push_back(child);
            else runs->wokenOverflow = true;
        }
    }
    // Puts the woken children into the list at their names' places.
    void AddWokenPassChildren();
    static inline bool s_framePassSkipping = true;
    // IsFramePassIdleWhileResting's answer once asked: 1 yes, 2 no.
    uint8_t m_passIdleKnown = 0;
    // Makes the list again when the children or their rest changed.
    void MakePassChildren();
    // Whether the list still holds every child a pass cannot pass by.
    bool HasPassChildren() const {
        return m_passChildrenMade && m_passChildrenVersion == m_childrenVersion && m_passChildrenWakes == m_childWakes;
    }
    // Set by the commit when the subtree rests, cleared by WakeTree.
    bool m_restingTree = false;
    // WakeTree's work once the decor rests: the resting ancestors wake
    // first, each catching its time up from the one above.
    void WakeRestingTree();
    // Whether the time that reaches the decor is its parent's unchanged:
    // not paused, tempo 1 following its parent's, no rate or time of its
    // host's.
    bool PassesTimeUnchanged() const;
    // The milliseconds handed to the children (GetPassedTime), and the
    // parent's count when the subtree started to rest.
    uint64_t m_passedTime = 0;
    uint64_t m_restParentTime = 0;
    // The children's update under way (UpdateChildren): its milliseconds
    // and the walk over the children, so that a child woken on the way
    // knows whether its turn is still to come.
    struct CDelivery {
        uint32_t milliseconds = 0;
        const CChildWalk* walk = nullptr;
        CDelivery* outer = nullptr;
    };
    CDelivery* m_delivery = nullptr;
    // Whether the decor is in the list of resting clocks.
    bool m_restingClock = false;
    static std::vector<CDecor*>& RestingClocks();
    void ForgetRestingClock();
    static inline bool s_resting = true;
    uint32_t m_restStarts = 0;
    // The call a record of covers was made under: the grid, the state, the
    // clip and whether covers were asked for.
    struct CCoverCall {
        const CTileGrid* grid = nullptr;
        CDrawState state;
        CIntRect clip;
        bool hasClip = false;
        bool markCover = false;
        bool Matches(const CTileGrid* onGrid, const CDrawState& withState, const CIntRect* withClip,
                     bool withCover) const {
            return grid == onGrid && markCover == withCover && hasClip == (withClip != nullptr) &&
                   (!withClip || clip == *withClip) && state.IsSameBits(withState);
        }
        void Take(const CTileGrid* onGrid, const CDrawState& withState, const CIntRect* withClip, bool withCover) {
            grid = onGrid;
            state = withState;
            hasClip = withClip != nullptr;
            clip = withClip ? *withClip : CIntRect();
            markCover = withCover;
        }
    };
    // What marking a resting subtree gave the grid: covers only, as a
    // resting subtree marks nothing dirty. Replayed in place of the walk
    // while the subtree is marked under the same call.
    struct CRestCovers {
        CCoverCall call;
        bool valid = false;
        std::vector<CIntRect> covers;
        CIntRect bounds; // of the covers
    };
    std::unique_ptr<CRestCovers> m_restCovers;
    // Runs of resting children that stand as one in a pass over the
    // children, made from their rest records, in draw order from the top:
    // for marking, each run of children that would replay their covers
    // stands as those covers in one list; for collecting, each run of
    // children whose reach is recorded stands as the union of their
    // reaches, passed by at once while the open rects miss it. The others
    // are visited one by one. Kept while the draw list and the call stay:
    // a resting child gives the same records until it wakes, and a child
    // that came to rest since is still visited by itself (which replays
    // its record) until a few have and the runs are made again. A child
    // that wakes leaves its run, which splits around it.
    struct CChildRuns {
        CCoverCall call; // a collection's has no grid
        uint32_t drawListVersion = 0;
        size_t drawListSize = 0;
        uint32_t wakes = 0;
        uint32_t rests = 0;
        std::vector<CIntRect> covers; // a collection's: reaches by index
        // A child's index in the draw list, or kRun for the children first
        // down to last (draw-list indices) and their covers[begin, end).
        static constexpr uint32_t kRun = UINT32_MAX;
        struct CStep {
            uint32_t child;
            uint32_t begin;
            uint32_t end;
            uint32_t first;
            uint32_t last;
            // Holds the run's non-empty covers (marking) or is the union
            // of its reaches (collecting).
            CIntRect bounds;
        };
        std::vector<CStep> steps;
        // By draw-list index: where a child's covers begin in a run.
        std::vector<uint32_t> coverBegin;
        // The children that woke since the steps were made (past
        // kWokenKept of them the steps are made again).
        std::vector<const CDecor*> woken;
        bool wokenOverflow = false;
    };
    std::unique_ptr<CChildRuns> m_childCovers;
    std::unique_ptr<CChildRuns> m_childReach;
    // Whether the runs, made under the same call and draw list when
    // `sameCall`, still hold once the children that woke left theirs;
    // false when they are to be made again (their bookkeeping then starts
    // afresh).
    bool KeepChildRuns(CChildRuns& runs, bool sameCall);
    // Takes a child that woke out of its run; a collection's parts get the
    // union of their reaches, a marking's keep the run's bounds.
    void SplitChildRun(CChildRuns& runs, const CDecor* child);
    static inline bool s_childCoverRuns = true;
    // m_childReach for this collection, made again when it no longer holds.
    const CChildRuns& GetChildReach(const CDrawState& childState, const CIntRect* clip);
    // Whether the child is passed by as its recorded reach would have it.
    bool HasRestReach(const CDrawState& state, const CIntRect* clip) const;
    // The union of the reaches of the children first down to last.
    CIntRect ReachOfChildren(uint32_t first, uint32_t last) const;
    // CollectTree's part over the children, under their state.
    void CollectChildren(const CDrawState& childState, CRenderList& list, const CIntRect* clip);
    // Whether the child would give the grid its recorded covers now.
    bool WouldReplayRestCovers(const CTileGrid& grid, const CDrawState& state, const CIntRect* clip,
                               bool markCover) const;
    // m_childCovers for this call, made again when it no longer holds.
    const CChildRuns& GetChildCovers(const CTileGrid& grid, const CDrawState& childState, const CIntRect* clip,
                                       bool markCover);
    // Where a resting subtree's hit walk (without force) can answer: the
    // union of its decors' own hit boxes under the recorded state, or
    // unbounded when a kind knows none. Valid while the subtree rests.
    struct CRestHits {
        CDrawState state;
        CIntRect box;
        bool bounded = false;
        bool valid = false;
    };
    std::unique_ptr<CRestHits> m_restHits;
    // Where a resting subtree's collection reaches: the union of the rects
    // it gave the render list under the recorded state and clip. While the
    // open rects miss it, the subtree would collect nothing and is passed
    // by. Valid while the subtree rests.
    struct CRestReach {
        CDrawState state;
        CIntRect clip;
        bool hasClip = false;
        CIntRect reach;
        bool valid = false;
    };
    std::unique_ptr<CRestReach> m_restReach;
    // False only when the subtree rests and (x, y) lies outside its
    // recorded box, so that its walk cannot answer.
    bool MayHitRestingTree(double x, double y, const CDrawState& state);
    // Marks a resting subtree from its recorded covers; false when none fit
    // the call (the subtree is then walked and its covers recorded).
    bool ReplayRestCovers(CTileGrid& grid, const CDrawState& state, const CIntRect* clip, bool markCover);
    // Starts recording the covers of a resting subtree's walk; answers the
    // record the grid took before (given back by EndRestCovers).
    std::vector<CIntRect>* BeginRestCovers(CTileGrid& grid, const CDrawState& state, const CIntRect* clip,
                                           bool markCover);
    void EndRestCovers(CTileGrid& grid, std::vector<CIntRect>* outer);

private:
    // Path broadcast over the groups of ExpandDecorPath; `visit` answers
    // false to end the walk.
    template <class Visit>
    bool WalkPath(const std::string& path, bool starAddressesChildren, Visit& visit);
    // True as soon as one addressed decor answers the subtree query.
    bool AnyTreeByPath(const std::string& path, int32_t channel, bool respectSilent,
                       bool (CDecor::*query)(int32_t, bool) const);
    void SetPositionOf(double x, double y);
    // The hit walk of HitTestTree, and of HitTestNamed when `name` is given.
    bool HitTestWalk(double x, double y, const CDrawState& state, bool force, std::string* name);
};

inline CDirtyFlag& CDirtyFlag::operator=(bool value) {
    if (value) m_owner.WakeTree();
    m_value = value;
    return *this;
}

template <class Visit>
void CDecor::ForEachChild(Visit visit) {
    ForEachChildFrom(m_children.begin(), visit);
}

template <class Visit>
void CDecor::ForEachChildFrom(ChildMap::iterator it, Visit visit) {
    const CChildWalk walk(*this);
    while (it != m_children.end()) {
        CDecor* child = it->second;
        const uint32_t version = m_childrenVersion;
        walk.name = &it->first;
        // A child being destroyed stays in the map while it is told.
        if (m_removedChildren.empty() || !m_removedChildren.count(child)) visit(child);
        if (version == m_childrenVersion) {
            ++it;
        } else {
            // The map changed under the call: go on after the name just
            // visited. Destroyed and detached children are gone from the map
            // (a destroyed one waits in m_removedChildren), so they are
            // skipped and no later sibling loses its turn.
            it = m_children.upper_bound(*walk.name);
        }
    }
}

template <class Visit>
void CDecor::ForEachPassChild(Visit visit) {
    if (!s_framePassSkipping) {
        ForEachChild(visit);
        return;
    }
    MakePassChildren();
    const CChildWalk walk(*this);
    for (size_t i = 0; i < m_passChildren.size(); ++i) {
        const auto [name, child] = m_passChildren[i];
        walk.name = name;
        if (m_removedChildren.empty() || !m_removedChildren.count(child)) visit(child);
        // A child woken, added or taken out on the way: the list no longer
        // says which children to visit, the map does.
        if (!HasPassChildren()) {
            const std::string* const last = walk.name;
            ForEachChildFrom(m_children.upper_bound(*last), visit);
            return;
        }
    }
}

// How code 4 of GetBaseDecor finds the root decor of a decor's stage
// without walking up the tree; the stage library installs it.
using StageRootResolver = CDecor* (*)(CStage* stage);
void SetStageRootResolver(StageRootResolver resolver);

// Opens the paths of a list into groups: head name -> tail text, heads
// matched against the base decor's children where they hold "*".
std::map<std::string, std::string> ExpandDecorPath(const std::string& path, const CDecor& base);
