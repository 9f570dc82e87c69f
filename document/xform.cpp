// Placement transforms: building an object's placement, walking the chain
// of transforms for single points, and the perspective and four-corner
// distortions with their inverses.
#include "document/xform.h"

#include <cmath>
#include <vector>

#include "document/object.h"
#include "document/spheremap.h"
#include "document/doccontext.h"

static constexpr double DEG_TO_RAD = 0.017453292519;
static constexpr double QUARTER_TURN = 1.5707963268;

int xform_init(Xform* xf)
{
    xf->m00 = 1.0;
    xf->m01 = 0.0;
    xf->m10 = 0.0;
    xf->m11 = 1.0;
    xf->sx = 1.0;
    xf->sy = 1.0;
    xf->ox = 0.0;
    xf->oy = 0.0;
    xf->flags = XF_INIT;
    xf->outer = nullptr;
    return 0;
}

// The placement of one object, without distortion and without a link.
static void xform_build_placement(const DocObject* obj, Xform* xf)
{
    const double theta = obj->rotation * DEG_TO_RAD;
    double t = std::tan(obj->slant * -DEG_TO_RAD);
    // One mirror reverses the lean and two cancel, so the sign changes for exactly one.
    if ((obj->mirror_x != 0) != (obj->mirror_y != 0)) t = -t;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    xf->m00 = c;
    xf->m10 = s;
    // Shear first, then rotation: the second column is the rotation applied to (t, 1). With
    // rotation 0 and slant 45, t is -1 and (0, 10) goes to (-10, 10).
    xf->m01 = t * c - s;
    xf->m11 = t * s + c;
    xf->ox = obj->x;
    xf->oy = obj->y;
    xf->flags = 0;
    xf->outer = nullptr;

    if (obj->type == OBJ_GROUP || obj->type == OBJ_DOCREF) {
        double ref_w, ref_h;
        if (obj->type == OBJ_GROUP) {
            ref_w = obj->tail.group.ref_width;
            ref_h = obj->tail.group.ref_height;
            xf->flags |= XF_PRESCALE;
        } else {
            ref_w = obj->tail.docref.ref_width;
            ref_h = obj->tail.docref.ref_height;
            xf->flags |= XF_PRESCALE | XF_DOCREF;
        }
        // Scales the content from its reference size to the object's size: width 50 with factor 2
        // over a reference width of 200 gives 0.5.
        xf->sx = obj->width * obj->width_factor / ref_w;
        xf->sy = obj->height / ref_h;
        // Compared before the mirrors change the signs, so mirroring alone does not raise
        // XF_ANISO.
        if (!(xf->sx == xf->sy))  // also when either is not a number
            xf->flags |= XF_ANISO;
        const double w = obj->frame.right - obj->frame.left;
        const double h = obj->frame.top - obj->frame.bottom;
        // The negative scale throws the content across the origin; an offset of one frame width
        // along the rotated x axis brings it back. Unrotated, 0..40 becomes -40..0, then 0..40
        // again, reversed.
        if (obj->mirror_x) {
            xf->sx = -xf->sx;
            xf->ox += xf->m00 * w;
            xf->oy += xf->m10 * w;
        }
        if (obj->mirror_y) {
            xf->sy = -xf->sy;
            xf->ox += xf->m01 * h;
            xf->oy += xf->m11 * h;
        }
    } else {
        // The painters of the other types apply the mirrors themselves.
        xf->sx = 1.0;
        xf->sy = 1.0;
    }
}

// On entry, saved names the distortion the new transform takes on; on return it holds the
// document's former transform. The new one links to it, so it must stay alive and in place until
// xform_pop, and pushes must be undone in reverse order.
int xform_push_object(DocContext* doc, DocObject* obj, Xform* saved, int32_t* out_flags)
{
    Xform xf;
    xform_build_placement(obj, &xf);

    if (saved->flags & XF_DISTORTIONS) {
        // Has to happen before saved is overwritten below. The corners need four more numbers than
        // these six.
        for (int i = 0; i < 6; ++i) xf.dist[i] = saved->dist[i];
        if (saved->flags & XF_CORNERS) {
            for (int i = 6; i < 10; ++i) xf.dist[i] = saved->dist[i];
            xf.flags |= XF_CORNERS;
        } else if (saved->flags & XF_PERSPECTIVE) {
            xf.flags |= XF_PERSPECTIVE;
        } else {
            xf.flags |= XF_SPHERE;
        }
    }
    if (doc->xform.flags & XF_SPHERE) xf.flags |= XF_OUTER_SPHERE;

    if (out_flags) *out_flags = doc->xform.flags;
    *saved = doc->xform;
    xf.outer = saved;
    doc->xform = xf;
    return 0;
}

int xform_pop(DocContext* doc, Xform* saved, int32_t flags)
{
    doc->xform = *saved;
    // The flags come from the separate copy taken at the push, so changes made to saved->flags in
    // between are dropped.
    doc->xform.flags = flags;
    return 0;
}

// One step of the chain, forwards.
static void xform_step(const Xform* xf, double& x, double& y, int32_t options)
{
    // The order matters, and xform_unstep reverses it: the distortion works on the scaled box
    // before it is turned. With scale 2, a quarter turn and offset 10 across, (3, 0) goes to (6,
    // 0), (0, 6) and (10, 6).
    if (xf->flags & XF_PRESCALE) {
        x *= xf->sx;
        y *= xf->sy;
    }
    if (xf->flags & XF_PERSPECTIVE)
        xform_perspective_point(x, y, &x, &y, xf);
    else if (xf->flags & XF_CORNERS)
        xform_corners_point(x, y, &x, &y, xf);
    else if (xf->flags & XF_SPHERE)
        sphere_map_point(x, y, &x, &y, xf);
    if (!(options & XFA_NO_MATRIX)) {
        const double nx = xf->m00 * x + xf->m01 * y;
        const double ny = xf->m10 * x + xf->m11 * y;
        x = nx;
        y = ny;
    }
    if (!(options & XFA_NO_OFFSET)) {
        x += xf->ox;
        y += xf->oy;
    }
}

// One step of the chain, backwards. 0, or -1 when it cannot be inverted.
static int xform_unstep(const Xform* xf, double& x, double& y, int32_t options)
{
    if (!(options & XFA_NO_OFFSET)) {
        x -= xf->ox;
        y -= xf->oy;
    }
    if (!(options & XFA_NO_MATRIX)) {
        // For a placement built here this is c*c + s*s, that is 1 whatever the slant, apart from
        // rounding.
        const double det = xf->m00 * xf->m11 - xf->m01 * xf->m10;
        if (det == 0.0 || !std::isfinite(det)) return -1;
        const double nx = (xf->m11 * x - xf->m01 * y) / det;
        const double ny = (-xf->m10 * x + xf->m00 * y) / det;
        x = nx;
        y = ny;
    }
    if (xf->flags & XF_PERSPECTIVE) {
        if (xform_perspective_inverse(x, y, &x, &y, xf) != 0) return -1;
    } else if (xf->flags & XF_CORNERS) {
        if (xform_corners_inverse(x, y, &x, &y, xf) != 0) return -1;
    } else if (xf->flags & XF_SPHERE) {
        return -1;  // the sphere mapping has no inverse
    }
    if (xf->flags & XF_PRESCALE) {
        if (xf->sx == 0.0 || xf->sy == 0.0 || !std::isfinite(xf->sx) || !std::isfinite(xf->sy)) return -1;
        x /= xf->sx;
        y /= xf->sy;
    }
    return 0;
}

// While it lives, the object's own transform sits on the document's chain,
// unless the caller asked for the chain alone.
namespace {
class ObjectXformScope {
  public:
    ObjectXformScope(DocContext* doc, DocObject* obj, int32_t options) : doc_(doc), push_(!(options & XFA_CHAIN_ONLY))
    {
        // The push reads its distortion from local_, so flags of 0 give the object a plain
        // placement without one.
        local_.flags = 0;
        if (push_) xform_push_object(doc, obj, &local_, &prev_flags_);
    }
    ~ObjectXformScope()
    {
        if (push_) xform_pop(doc_, &local_, prev_flags_);
    }
    ObjectXformScope(const ObjectXformScope&) = delete;
    ObjectXformScope& operator=(const ObjectXformScope&) = delete;

  private:
    DocContext* doc_;
    Xform local_;
    int32_t prev_flags_ = 0;
    const bool push_;
};
}  // namespace

int xform_apply_point(DocContext* doc, DocObject* obj, double* x, double* y, int32_t options)
{
    ObjectXformScope scope(doc, obj, options);
    double px = *x, py = *y;
    // The document's transform is the innermost and the links lead outwards. The options hold for
    // every step: XFA_NO_OFFSET drops the offsets of the whole chain.
    for (const Xform* xf = &doc->xform; xf; xf = xf->outer) xform_step(xf, px, py, options);
    *x = px;
    *y = py;
    return 0;
}

int xform_unapply_point(DocContext* doc, DocObject* obj, double* x, double* y, int32_t options)
{
    ObjectXformScope scope(doc, obj, options);
    // The links run outwards, but undoing has to start with the outermost step, which was applied
    // last.
    std::vector<const Xform*> chain;
    for (const Xform* xf = &doc->xform; xf; xf = xf->outer) chain.push_back(xf);
    double px = *x, py = *y;
    int rc = 0;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (xform_unstep(*it, px, py, options) != 0) {
            // The caller still gets a point, partly undone, so the return value has to be tested
            // first.
            rc = -1;
            break;
        }
    }
    *x = px;
    *y = py;
    return rc;
}

// ---------------------------------------------------------------------------
// Perspective. dist: cos a, sin b, -sin a, cos b, centre x, centre y.

void xform_perspective_init(const DocObject* obj, int with_offset, Xform* xf)
{
    // These angles are used as radians, while rotation and slant are in degrees. The added quarter
    // turn gives cos a from the sine and -sin a from the cosine.
    const double a = obj->persp_angle_a;
    const double b = obj->persp_angle_b;
    xf->dist[0] = std::sin(a + QUARTER_TURN);
    xf->dist[1] = std::sin(b);
    xf->dist[2] = std::cos(a + QUARTER_TURN);
    xf->dist[3] = std::cos(b);
    xf->dist[4] = (obj->frame.right - obj->frame.left) / 2.0;
    xf->dist[5] = (obj->frame.top - obj->frame.bottom) / 2.0;
    // For a group, dist[1] becomes sin b / factor, and a frame 100 wide with factor 2 has its
    // centre at 25. The position is added later so that it is not divided.
    if (obj->type == OBJ_GROUP && obj->width_factor != 0.0) {
        xf->dist[4] /= obj->width_factor;
        xf->dist[1] /= obj->width_factor;
    }
    if (with_offset) {
        xf->dist[4] += obj->x;
        xf->dist[5] += obj->y;
    }
    xf->flags |= XF_PERSPECTIVE;
}

void xform_perspective_point(double x, double y, double* out_x, double* out_y, const Xform* xf)
{
    const double cos_a = xf->dist[0], sin_b = xf->dist[1], msin_a = xf->dist[2], cos_b = xf->dist[3];
    const double cx = xf->dist[4], cy = xf->dist[5];
    const double dx = x - cx;
    const double dy = y - cy;
    // r is the depth of the turned point, and nearer parts come out larger. With a = 0, sin b =
    // 0.5 and an eye distance above 5, dx = 10 gives r = -5 and enlarges, dx = -10 gives 5 and
    // shrinks.
    const double r = dy * msin_a - (dx * sin_b) * cos_a;
    const double denom = XF_EYE_DISTANCE + r;
    if (denom == 0.0) {
        // At the eye plane the mapping has no value: the point stays.
        *out_x = x;
        *out_y = y;
        return;
    }
    const double m = dy * cos_a + msin_a * (dx * sin_b);
    *out_x = cx + XF_EYE_DISTANCE * dx * cos_b / denom;
    *out_y = cy + m * XF_EYE_DISTANCE / denom;
}

int xform_perspective_inverse(double x, double y, double* out_x, double* out_y, const Xform* xf)
{
    const double cos_a = xf->dist[0], sin_b = xf->dist[1], msin_a = xf->dist[2], cos_b = xf->dist[3];
    const double cx = xf->dist[4], cy = xf->dist[5];
    const double e = XF_EYE_DISTANCE;
    const double u = x - cx;
    const double v = y - cy;
    // u (e + r) = e dx cos b and v (e + r) = e m are linear in dx, dy.
    const double a11 = e * cos_b + u * sin_b * cos_a;
    const double a12 = -u * msin_a;
    const double a21 = e * msin_a * sin_b + v * sin_b * cos_a;
    const double a22 = e * cos_a - v * msin_a;
    const double det = a11 * a22 - a12 * a21;
    if (det == 0.0 || !std::isfinite(det)) return -1;
    const double dx = (e * u * a22 - a12 * e * v) / det;
    const double dy = (a11 * e * v - a21 * e * u) / det;
    const double r = dy * msin_a - (dx * sin_b) * cos_a;
    if (e + r == 0.0) return -1;
    *out_x = cx + dx;
    *out_y = cy + dy;
    return 0;
}

void xform_perspective_clear(Xform* xf)
{
    xf->flags &= ~XF_PERSPECTIVE;
}

// ---------------------------------------------------------------------------
// Four corners. dist: A, D, C, F, B, E, H, W.

void xform_corners_init(const DocObject* obj, Xform* xf)
{
    const DPoint* c = obj->corners;  // {y, x}: TL, TR, BR, BL
    const double h = obj->frame.top - obj->frame.bottom;
    const double w = obj->frame.right - obj->frame.left;
    // All numbers are relative to the bottom left corner: a and d are the runs of the bottom and
    // left edges, cc and f what the top and right edges add to them, b and e the lean of the
    // sides. Bottom corners at x 0 and 100, top ones at 20 and 80, height 50, give a = 100, cc =
    // -40, b = -0.4.
    const double a = c[2].x - c[3].x;
    const double cc = (c[1].x - c[0].x) - a;
    const double b = h != 0.0 ? (c[3].x - c[0].x) / h : 0.0;
    const double d = c[0].y - c[3].y;
    const double f = (c[1].y - c[2].y) - d;
    const double e = w != 0.0 ? (c[3].y - c[2].y) / w : 0.0;
    xf->dist[0] = a;
    xf->dist[1] = d;
    xf->dist[2] = cc;
    xf->dist[3] = f;
    xf->dist[4] = b;
    xf->dist[5] = e;
    xf->dist[6] = h;
    xf->dist[7] = w;
    xf->flags |= XF_CORNERS;
}

void xform_corners_point(double x, double y, double* out_x, double* out_y, const Xform* xf)
{
    const double a = xf->dist[0], d = xf->dist[1], c = xf->dist[2], f = xf->dist[3];
    const double b = xf->dist[4], e = xf->dist[5], h = xf->dist[6], w = xf->dist[7];
    if (w == 0.0 || h == 0.0) {
        // A flat box has no interpolation: the point stays.
        *out_x = x;
        *out_y = y;
        return;
    }
    // The product of both box fractions is the bilinear term that puts the fourth corner in place.
    // In the example of xform_corners_init, (100, 50) gives 100 + 20 - 40 = 80, the top right x.
    const double q = x * y / (w * h);
    *out_x = a * x / w - b * y + c * q;
    *out_y = d * y / h - e * x + f * q;
}

int xform_corners_inverse(double x, double y, double* out_x, double* out_y, const Xform* xf)
{
    const double a = xf->dist[0], d = xf->dist[1], c = xf->dist[2], f = xf->dist[3];
    const double b = xf->dist[4], e = xf->dist[5], h = xf->dist[6], w = xf->dist[7];
    if (w == 0.0 || h == 0.0) return -1;
    // In box fractions s = x / W, t = y / H the mapping is
    //   X = a s + p t + c s t,  Y = q s + d t + f s t.
    const double p = -b * h;
    const double q = -e * w;
    // Eliminating s gives a quadratic in t.
    const double qa = d * c - f * p;
    const double qb = -q * p + f * x + d * a - y * c;
    const double qc = q * x - y * a;
    double roots[2];
    int nroots = 0;
    const double scale = std::fabs(qb) + std::fabs(qc) + 1.0;
    // A parallelogram, with c and f 0, has no quadratic term. The limit grows with the other
    // coefficients.
    if (std::fabs(qa) < 1e-14 * scale) {
        if (qb == 0.0) return -1;
        roots[nroots++] = -qc / qb;
    } else {
        const double disc = qb * qb - 4.0 * qa * qc;
        if (disc < 0.0) return -1;
        const double sq = std::sqrt(disc);
        // Giving the square root qb's own sign avoids subtracting nearly equal numbers; the other
        // root follows from their product, qc / qa. When k is 0, both roots are 0 and one is
        // enough.
        const double k = -0.5 * (qb + (qb >= 0.0 ? sq : -sq));
        roots[nroots++] = k / qa;
        if (k != 0.0) roots[nroots++] = qc / k;
    }
    // Of the candidates take the one nearest to the box.
    bool found = false;
    double best_s = 0.0, best_t = 0.0, best_dist = 0.0;
    for (int i = 0; i < nroots; ++i) {
        const double t = roots[i];
        double s;
        const double den1 = a + c * t;
        const double den2 = q + f * t;
        // Either equation yields s; the larger divisor is the more accurate. If even that is 0,
        // the candidate is dropped.
        if (std::fabs(den1) >= std::fabs(den2)) {
            if (den1 == 0.0) continue;
            s = (x - p * t) / den1;
        } else {
            s = (y - d * t) / den2;
        }
        if (!std::isfinite(s) || !std::isfinite(t)) continue;
        // The distance outside 0..1, 0 within the box: s = 1.2 and t = -0.1 give 0.3. A tie keeps
        // the earlier candidate.
        const double ds = s < 0.0 ? -s : (s > 1.0 ? s - 1.0 : 0.0);
        const double dt = t < 0.0 ? -t : (t > 1.0 ? t - 1.0 : 0.0);
        const double dist = ds + dt;
        if (!found || dist < best_dist) {
            found = true;
            best_s = s;
            best_t = t;
            best_dist = dist;
        }
    }
    if (!found) return -1;
    // Polish with Newton steps on the two equations.
    double s = best_s, t = best_t;
    // Reduces the error left in the roots, above all when a small qa was taken as zero. A singular
    // matrix ends the steps early and keeps the values reached.
    for (int it = 0; it < 4; ++it) {
        const double fx = a * s + p * t + c * s * t - x;
        const double fy = q * s + d * t + f * s * t - y;
        const double j11 = a + c * t, j12 = p + c * s;
        const double j21 = q + f * t, j22 = d + f * s;
        const double det = j11 * j22 - j12 * j21;
        if (det == 0.0 || !std::isfinite(det)) break;
        s -= (fx * j22 - fy * j12) / det;
        t -= (j11 * fy - j21 * fx) / det;
    }
    *out_x = s * w;
    *out_y = t * h;
    return 0;
}

void xform_corners_clear(Xform* xf)
{
    xf->flags &= ~XF_CORNERS;
}
