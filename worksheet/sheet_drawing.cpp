// The calculation sheet's diagram and section sketch as canvas calls (draw_diagram, replay:
// sheet.h).
#include <utility>

#include "plot/canvas.h"
#include "plot/diagram.h"
#include "worksheet/sheet.h"

namespace worksheet {

namespace {

// Keeps every call; measures texts on another canvas.
class recording_canvas final : public plot::canvas {
  public:
    // Both references are kept, so the list and the measuring canvas must outlive this object.
    // Layout code gets real text sizes while nothing is drawn on the measuring canvas.
    recording_canvas(std::vector<canvas_call>& calls, plot::canvas& measure)
        : calls_(calls), measure_(measure) {}
    void set_pen_color(plot::rgb c) override { add(canvas_call::kind::pen_color, c); }
    void set_brush_color(plot::rgb c) override { add(canvas_call::kind::brush_color, c); }
    void set_brush_clear() override { add(canvas_call::kind::brush_clear); }
    void rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override {
        add(canvas_call::kind::rectangle, {}, x1, y1, x2, y2);
    }
    void move_to(std::int32_t x, std::int32_t y) override {
        add(canvas_call::kind::move_to, {}, x, y);
    }
    void line_to(std::int32_t x, std::int32_t y) override {
        add(canvas_call::kind::line_to, {}, x, y);
    }
    // add takes no text, so it is set on the call that add has just appended.
    void text_out(std::int32_t x, std::int32_t y, std::u16string_view s) override {
        add(canvas_call::kind::text_out, {}, x, y);
        calls_.back().text = s;
    }
    std::int32_t text_width(std::u16string_view s) override { return measure_.text_width(s); }
    std::int32_t text_height(std::u16string_view s) override { return measure_.text_height(s); }
    void circle(std::int32_t x, std::int32_t y, std::int32_t r) override {
        add(canvas_call::kind::circle, {}, x, y, r);
    }

  private:
    // The meaning of a to d depends on op: two corners for a rectangle, a point in a and b for
    // moves, lines and texts, a centre and then the radius in c for a circle. replay must read the
    // same slots.
    void add(canvas_call::kind op, plot::rgb c = {}, std::int32_t a = 0, std::int32_t b = 0,
             std::int32_t cc = 0, std::int32_t d = 0) {
        canvas_call call;
        call.op = op;
        call.colour = c;
        call.a = a;
        call.b = b;
        call.c = cc;
        call.d = d;
        calls_.push_back(std::move(call));
    }
    std::vector<canvas_call>& calls_;
    plot::canvas& measure_;
};

}  // namespace

// Issues the calls in recorded order, which matters because colours and the current position carry
// over to later calls. A new kind needs a case here, or it is skipped silently.
void replay(std::span<const canvas_call> calls, plot::canvas& on) {
    for (const canvas_call& k : calls) {
        switch (k.op) {
            case canvas_call::kind::pen_color:
                on.set_pen_color(k.colour);
                break;
            case canvas_call::kind::brush_color:
                on.set_brush_color(k.colour);
                break;
            case canvas_call::kind::brush_clear:
                on.set_brush_clear();
                break;
            case canvas_call::kind::rectangle:
                on.rectangle(k.a, k.b, k.c, k.d);
                break;
            case canvas_call::kind::move_to:
                on.move_to(k.a, k.b);
                break;
            case canvas_call::kind::line_to:
                on.line_to(k.a, k.b);
                break;
            case canvas_call::kind::text_out:
                on.text_out(k.a, k.b, k.text);
                break;
            case canvas_call::kind::circle:
                on.circle(k.a, k.b, k.c);
                break;
        }
    }
}

// Records the diagram and the sketch into separate lists, so each can be replayed by itself. Text
// sizes come from measure, so the canvas used for replay should measure text alike or labels will
// no longer fit their places.
drawn_diagram draw_diagram(const sheet_content& content, plot::canvas& measure, std::int32_t width,
                           std::int32_t height, std::int32_t sketch_width) {
    drawn_diagram out;
    {
        recording_canvas canvas(out.diagram, measure);
        out.layout = plot::draw_sheet_diagram(canvas, width, height, content.diagram());
    }
    // The sketch is optional; without one out.sketch stays empty. It has its own width but shares
    // the diagram's height.
    if (content.sketch) {
        recording_canvas canvas(out.sketch, measure);
        const section_sketch& s = *content.sketch;
        plot::draw_section_sketch(canvas, 0, 0, sketch_width, height, s.B, s.H, s.as1,
                                  s.block_depth, s.texts);
    }
    return out;
}

}  // namespace worksheet
